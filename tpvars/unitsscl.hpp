// Unit-scaled items of the tool path and their text forms: the machining
// zone (file .mul: a transform, its inverse and a box), the levels (.niv)
// and the entry points (.per). Texts end their lines with "\n"; the typed
// files turn that into CR LF on disk and back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/geometry.hpp"
#include "tpvars/dtsimple.hpp"

namespace mvx::tpvars {

// A units code and a scale; 0 means "not set", and the process defaults
// then answer. The change counter tells objects that the defaults moved.
class UnitsScaled {
public:
    UnitsScaled() = default;
    UnitsScaled(const UnitsScaled&) = default;
    UnitsScaled& operator=(const UnitsScaled&) = default;
    virtual ~UnitsScaled() = default;
    // 0 changes nothing; the value in force is returned.
    virtual int SetUnits(int units);
    virtual float SetScale(float scale);
    int GetUnits() const;
    float GetScale() const;
    // 1 when the defaults changed since the object was last brought up to
    // date; with `update`, it is up to date afterwards.
    int IsOutOfDate(int update);

    static int SetDefaultUnits(int units);
    static float SetDefaultScale(float scale);
    static int DefaultUnits();
    static float DefaultScale();
    static int32_t ChangeCounter();

protected:
    int32_t units_ = 0;  // 1 millimetres, 2 inches
    float scale_ = 0.0f;
    int32_t stamp_ = 0;
};

// An item that reads itself from a text and writes itself as one. Read
// gives 0 on success or the item's failure code; `rest`, when given,
// receives a position in the text (each item says which).
class TextItem {
public:
    TextItem() = default;
    TextItem(const TextItem&) = default;
    TextItem& operator=(const TextItem&) = default;
    virtual ~TextItem() = default;
    virtual int Read(const char* text, const char** rest) = 0;
    virtual std::string Write() const = 0;
};

// A 4x4 matrix on row vectors. Its text is three rows "%f %f %f %f" of the
// transposed matrix (a1 a2 a3 t of x' = a1 x + a2 y + a3 z + t) and
// "0. 0. 0. 1."; when read, a flag line comes first (0: identity) and the
// four lines of the inverse follow, unread.
class Transform : public virtual TextItem {
public:
    Transform();
    int Read(const char* text, const char** rest) override;
    std::string Write() const override;
    void SetIdentity();
    int IsIdentity() const;
    void Invert();
    Transform Product(const Transform& other) const;
    // The identity multiplied |n| times by the matrix, or by its inverse
    // when n is negative.
    Transform Power(int n) const;
    // 5 when the transform keeps the z axis vertical, else 7.
    int AxisKind() const;

    Matrix44 matrix;
};

class Box2 : public virtual TextItem {
public:
    int Read(const char* text, const char** rest) override;
    std::string Write() const override;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

class Box3 : public Box2 {
public:
    int Read(const char* text, const char** rest) override;
    std::string Write() const override;
    void Fill(float v);
    // xmin, xmax, ymin, ymax, zmin, zmax.
    void Assign(const float* values);
    float zmin = 0, zmax = 0;
};

class Vector3 : public virtual TextItem {
public:
    int Read(const char* text, const char** rest) override;
    std::string Write() const override;
    // 1 when every component differs by less than 0.00001.
    int Equals(const Vector3& other) const;
    float x = 0, y = 0, z = 1;
};

class Axis : public Vector3 {
public:
    // The image of the z axis: the third row of the matrix.
    virtual int SetFromTransform(const Transform& t);
    // 5 when the axis is (0, 0, 1) within 0.00001, else 7.
    int VerticalTest() const;
};

// The zone's frame and its bounds in that frame.
class MachiningZone : public Transform, public Box3 {
public:
    // The 12 lines of a .mul file. The result is the transform's alone;
    // `rest` is not set.
    int Read(const char* text, const char** rest) override;
    std::string Write() const override;
    // pair[0..15] the matrix, pair[16..31] its inverse.
    virtual int MatrixPair(float* pair) const;
    void Clear();
    // The matrix from reals 1 to 16 of a frame record, the bounds from
    // reals 33 to 38.
    void AssignFromFrame(const float* record);
};

class NamedMachiningZone : public MachiningZone {
public:
    NamedMachiningZone() { Reset(0.0f); }
    // Bounds v, identity, no view name, no boundary, stops 0; the view
    // flag stays.
    void Reset(float v);
    int32_t viewFlag = 0;  // 1 no view named, 2 a view named
    std::string viewName;
    CurvePath boundaryCurve;
    int32_t boundaryStop = 0;
    int32_t zStop = 0;
};

// One level: "%12.4f %12.4f %12.4f" top, bottom, step. Read gives 1 for
// fewer than three numbers, 2 for a bottom above the top, 3 for a negative
// step (the level keeps its values); `rest` takes the text position and
// becomes null on success.
class LevelRange : public TextItem {
public:
    int Read(const char* text, const char** rest) override;
    std::string Write() const override;
    RealValue top, bottom, step;
};

// One level per line. Reading stops at the first bad line with its result;
// the levels before it stay.
class LevelList : public TextItem {
public:
    int Read(const char* text, const char** rest) override;
    std::string Write() const override;
    void Clear() { items.clear(); }
    // Through the other item's text (values come back with four decimals).
    void Assign(const TextItem& other);
    int32_t Count() const { return static_cast<int32_t>(items.size()); }
    std::vector<LevelRange> items;
};

// One point: "%12.4f %12.4f %12.4f"; anything after the third number but
// blanks gives 1.
class EntryPoint : public TextItem {
public:
    int Read(const char* text, const char** rest) override;
    std::string Write() const override;
    void TransformBy(const float* m);
    float x = 0, y = 0, z = 0;
};

class EntryPointList : public TextItem {
public:
    int Read(const char* text, const char** rest) override;
    std::string Write() const override;
    void Clear() {
        items.clear();
        countUnknown = false;
    }
    void Assign(const EntryPointList& other);
    // -1 for an empty list whose count is not known (a tool path of mixed
    // values), else the number of points.
    int32_t Count() const { return countUnknown && items.empty() ? -1 : static_cast<int32_t>(items.size()); }
    std::vector<EntryPoint> items;
    bool countUnknown = false;
};

// Tests: the default units and scale and the change counter back to 1,
// 1.0 and 0.
void reset_unitsscl();

}  // namespace mvx::tpvars
