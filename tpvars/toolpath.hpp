// The in-memory form of one tool path of a work zone: the parameters of
// its .par file, its machining zone (.mul), its levels (.niv) and its entry
// points (.per). Lengths are held as the parameter file stores them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tpvars/dtsimple.hpp"
#include "tpvars/tpdtsimp.hpp"
#include "tpvars/unitsscl.hpp"

namespace mvx::tpvars {

// Text capacities of the tool path's fields (characters).
inline constexpr size_t kCommentCapacity = 79;
inline constexpr size_t kPlainTextCapacity = 79;
inline constexpr size_t kCutterDescCapacity = 199;
inline constexpr size_t kCurvePathCapacity = 610;
inline constexpr size_t kViewNameCapacity = 40;

// Stores `value` into a text field, cut at the field's capacity.
inline void StoreText(std::string& field, std::string_view value, size_t capacity) {
    field.assign(value.substr(0, capacity));
}

// The stock group's path; nothing reads or writes it.
class StockPath : public TextValue {};

// The caller's record exchanged with parameters 91 to 96.
struct ExtraRecord {
    std::array<float, 5> reals{};
    int32_t value = 0;
};

// The real fields, as FieldResolution and FieldMaximum name them.
enum class ToolpathField {
    cutterRadius, cutterCorner, refCutterRadius, refCutterCorner,
    frRapid, frApproach, frCut, spindle, tol, stock, approach, retract,
    par105, link, step, edge, maxCut, maxPktW, maxPktD, minPktW, minRampW,
    minStock, par75, peckPlunge, par79, par38, par102, par108, par104,
    par103, par79b, par100, par70, par72, par71, par110, par111, totalDepth,
    extRad, dzBlock, par109, mAngle, maxSlope, slopeLimit, par113, dzStep,
    liRad, liRamp, stkThk,
};

inline constexpr float kNoResolution = -9999999.0f;

class Toolpath : public UnitsScaled {
public:
    Toolpath();
    ~Toolpath() override = default;
    Toolpath(const Toolpath&) = default;
    Toolpath& operator=(const Toolpath&) = default;

    // Type 2000 takes the fill value and text; units 2 the inch figures.
    // A parameter file that reads gives the tool path that file instead.
    // Returns 1.
    int Reset(int32_t type, const std::string* parameterFile, int units, float fill, std::string_view fillText);
    // 200 -> 201, 300 -> 301, 400 -> 401, 500 -> 502, 600 -> 601,
    // 700 -> 710; any other code as given. Returns the stored code.
    virtual int32_t SetType(int32_t code);
    virtual float FieldResolution(ToolpathField field, int units, float scale) const;
    virtual float FieldMaximum(ToolpathField field, int units, float scale) const;
    // 0, or 7 when the file does not read (the tool path is then unchanged).
    virtual int ReadParameterFile(const std::string& path, ExtraRecord* extra);
    // The error of the file's save (0 done); `failing` receives the path
    // when it is not 0, else the empty text.
    virtual int WriteParameterFile(const std::string& path, const std::string* directory, int32_t number, int units,
                                   float scale, const ExtraRecord* extra, std::string* failing);
    int Assign(const Toolpath& other);

    // Reads tool path n of the zone directory: parameters, zone frame,
    // levels and entry points; frame 3 of the process's frame table becomes
    // the tool path's frame. 0, 7 when the parameters do not read (the tool
    // path is then unchanged), or the zone file's error (the parameters
    // stay). `failing` receives the path of the file that failed, or the
    // empty text.
    int Load(int32_t n, const std::string& zone, ExtraRecord* extra, std::string* failing);
    virtual int LoadParameters(int32_t n, ExtraRecord* extra, const std::string& zone);
    // A negative number stands for n.
    virtual int SaveParameters(int32_t n, const std::string& zone, const std::string* directory, int32_t number,
                               int units, float scale, const ExtraRecord* extra, std::string* failing);
    // Writes every file of tool path n into the zone directory (frames 3
    // and 4 become the tool path's frames); 0 or the status of the first
    // file that failed.
    int mCao_to_Usi(int32_t n, const std::string& zone, const std::string* directory, int units, float scale,
                    const ExtraRecord* extra, std::string* failing);

    std::string TypeKey() const;
    std::string TypeName() const;
    std::string CommandName() const;
    // 1 for a type 204 with stock type 3, or a type 208.
    int HasStockModel() const;
    // 1 when the remachining type is 2.
    int IsRemachining() const;
    // stock + tol + 0.05.
    RealValue StockAllowance() const;

    std::string comment;
    std::string parText65;
    std::string parText66;
    int32_t type = 0;
    int32_t cppNum = 0;
    int32_t par35 = 0;
    Cutter cutter;
    Cutter refCutter;
    std::string cutterDesc;
    RealValue frRapid, frApproach, frCut, spindle;
    RealValue tol, stock, approach, retract;
    RealValue par105, link, step, edge, maxCut;
    RealValue maxPktW, maxPktD, minPktW, minRampW, minStock;
    RealValue par75, peckPlunge, par79, par38, par102, par108, par104, par103, par79b;
    int32_t par99 = 0;
    float par100 = 0.0f;
    AngleValue par70;
    RealValue par72, par71, par110, par111;
    RealValue totalDepth, extRad, dzBlock, par109;
    int32_t zBlock = 0, stkTrim = 0, par77 = 0, par76 = 0, par74 = 0, par33 = 0, par114 = 0;
    int32_t autoFlags = 0;
    AngleValue mAngle, maxSlope, slopeLimit, par113;
    NamedMachiningZone machZone;
    int32_t par107 = 0, par106 = 0;
    int32_t par103Mode = 0;  // 1 par103 in force, 3 par79b, 2 neither
    int32_t guideMode = 0;
    int32_t mDir = 0;
    int32_t mPat = 0, par73 = 0, cSide = 0, mOrder = 0, startPt = 0, par30 = 0, driveDir = 0;
    int32_t par78 = 0, par101 = 0, par80 = 0, par97 = 0, par98 = 0;
    int32_t entryMode = 0;
    int32_t par112 = 0;
    EntryPointList entryPts;
    int32_t zStepType = 0;  // 3: the levels of the .niv file are in force
    RealValue dzStep;
    LevelList varZSteps;
    CurvePath drvCrv;
    CurvePath mCrv;
    int32_t remType = 0;
    int32_t liType = 0;
    RealValue liRad;
    AngleValue liRamp;
    int32_t stepVar = 0;
    int32_t stepType = 0;
    int32_t stkType = 0;
    RealValue stkThk;
    StockPath stockPath;
    struct Forced {
        int32_t slot = 0;
        float value = 0.0f;
    };
    std::array<Forced, 10> forced{};
};

// The zone directory ending with '/' (a trailing '\' becomes '/') and the
// base name of tool path n's file; the base name alone without a zone.
std::string ToolpathFileName(int32_t n, const char* ext, const std::string* zone);
// The rotation of the three angles in degrees, as a transform on row
// vectors. The degrees go to radians by 0.01745511, the factor that the
// zone files on disk were written with.
void ToolpathRotationMatrix(float a, float b, float c, Transform& out);
// From frame a into frame b; the identity, and the first failing status,
// when a frame is not available.
int FrameTransform(int a, int b, Transform& out);
void SetFrameFromTransform(int k, const float* matrix);
void TransformEntryPoints(const Transform& t, EntryPointList& list);
// The 2-D box's corners through frame k: their bounding rectangle.
void BoxToFrame(int k, Box2& box);
// The rectangle of the box widened by `margin`, at z 0, through the
// transform, as four segments; the save's error.
int WriteLimitFile(const Box2& box, const Transform& t, const std::string& path, float margin);
// `failing` := the path when the status is not 0, else the empty text.
void ReportFileResult(int status, const std::string& path, std::string* failing);

}  // namespace mvx::tpvars
