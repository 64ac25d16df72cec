/*
 * Holds one tool path in memory, gives it defaults, and moves it between memory and a set of
 * numbered files in a zone directory. Load reads the parameters first, because its later steps use
 * the angle, type and step variant they set. mCao_to_Usi goes the other way and undoes what Load
 * applied: the rotation by mAngle and the move of the entry points from frame 1 to frame 2. Both
 * set entries of the process's frame table, which the point and box helpers then use, so the
 * frames must be set before those helpers run. Levels, entry points and curves that are absent
 * have their files deleted.
 */
#include "tpvars/toolpath.hpp"

#include <algorithm>

#include "platform/os.hpp"
#include "support/environ.hpp"
#include "support/geometry.hpp"
#include "tpvars/filefns.hpp"
#include "tpvars/textnum.hpp"
#include "tpvars/tpftypes.hpp"
#include "tpvars/typedfile.hpp"
#include "workzone/crenom.hpp"
#include "workzone/defmat.hpp"
#include "workzone/reperes.hpp"
#include "workzone/zonefiles.hpp"

namespace mvx::tpvars {

namespace {

// The inch figures of the defaults: lengths that are whole fractions of an
// inch, feeds as inch figures.
void inch_overrides(Toolpath& tp) {
    // Lengths stay in millimetres here: 6.35 is a quarter of an inch, 8.255 is 0.325 inch. Radius
    // and corner radius are equal, so Cutter::Shape answers 2, as it does for the millimetre
    // defaults.
    tp.cutter.radius.Assign(6.35f);
    tp.cutter.cornerRadius.Assign(6.35f);
    tp.refCutter.radius.Assign(8.255f);
    tp.refCutter.cornerRadius.Assign(8.255f);
    // Feeds are not converted to millimetres: the rapid feed becomes 100 where the millimetre set
    // has 8000. Any code that mixes the two sets must know which units were asked for.
    tp.frRapid.Assign(100.0f);
    tp.frApproach.Assign(20.0f);
    tp.frCut.Assign(60.0f);
    tp.spindle.Assign(1200.0f);
    // 0.0508 is 0.002 inch; likewise 5.08 below is 0.2 inch, 10.16 is 0.4 and 12.7 is 0.5.
    tp.tol.Assign(0.0508f);
    tp.stock.Assign(0.0f);
    tp.approach.Assign(5.08f);
    tp.retract.Assign(12.7f);
    tp.par105.Assign(0.0f);
    tp.link.Assign(12.7f);
    tp.step.Assign(10.16f);
    tp.edge.Assign(5.08f);
    tp.maxCut.Assign(0.0f);
    tp.maxPktW.Assign(12.7f);
    tp.maxPktD.Assign(0.0f);
    tp.minPktW.Assign(0.0f);
    tp.minRampW.Assign(0.0f);
    tp.minStock.Assign(0.0f);
    tp.par70.Assign(80.0f);
    tp.par72.Assign(6.35f);
    tp.par71.Assign(25.4f);
}

}  // namespace

// Code 0 is not the fill code, so the 99999 and "**" passed on are not used and the object starts
// with the millimetre defaults. SetType is virtual, but during construction the call inside Reset
// reaches this class's own version, not an override.
Toolpath::Toolpath() {
    machZone.Reset(0.0f);
    Reset(0, nullptr, 1, 99999.0f, "**");
}

// The type is stored before the file is tried. A file that reads ends the call at once, so neither
// the defaults nor the inch figures touch its values. A missing name, an empty name or a file that
// fails to read falls through to the defaults, and the result is 1 on every path.
int Toolpath::Reset(int32_t code, const std::string* parameterFile, int units, float v, std::string_view t) {
    SetType(code);
    if (parameterFile && !parameterFile->empty() && ReadParameterFile(*parameterFile, nullptr) == 0) return 1;

    // The test is on the code passed in; SetType stores 2000 unchanged, so the stored type agrees
    // with it.
    const bool fill = code == 2000;
    // m: the millimetre figure; the fill set takes v (or its integer part).
    auto real = [&](float m) { return fill ? v : m; };
    // The cast drops the fraction, so a fill of 2.7 gives 2; v has to fit a 32-bit integer. With
    // 99999 the real fields and these whole fields hold the same number.
    auto whole = [&](int32_t m) { return fill ? static_cast<int32_t>(v) : m; };
    // Choice fields are filled with 0. Their ordinary defaults start at 1, apart from stepType,
    // whose default is itself 0.
    auto flag = [&](int32_t m) { return fill ? 0 : m; };
    const std::string_view text = fill ? t : std::string_view();

    StoreText(comment, text, kCommentCapacity);
    StoreText(parText65, text, kPlainTextCapacity);
    StoreText(parText66, text, kPlainTextCapacity);
    StoreText(cutterDesc, text, kCutterDescCapacity);
    StoreText(drvCrv.text, text, kCurvePathCapacity);
    StoreText(mCrv.text, text, kCurvePathCapacity);

    cutter.radius.Assign(real(3.0f));
    cutter.cornerRadius.Assign(real(3.0f));
    refCutter.radius.Assign(real(5.0f));
    refCutter.cornerRadius.Assign(real(5.0f));
    cppNum = whole(0);
    par35 = whole(0);
    par99 = whole(1);
    par100 = real(1.0f);
    // The same value is stored in both sets; the fill does not reach this field.
    autoFlags = 38;
    remType = flag(1);
    frRapid.Assign(real(8000.0f));
    frApproach.Assign(real(200.0f));
    frCut.Assign(real(600.0f));
    spindle.Assign(real(1200.0f));
    tol.Assign(real(0.05f));
    stock.Assign(real(0.0f));
    approach.Assign(real(3.0f));
    retract.Assign(real(10.0f));
    par105.Assign(real(0.0f));
    link.Assign(real(10.0f));
    step.Assign(real(1.0f));
    edge.Assign(real(3.0f));
    maxCut.Assign(real(0.0f));
    maxPktW.Assign(real(10.0f));
    maxPktD.Assign(real(0.0f));
    minPktW.Assign(real(0.0f));
    minRampW.Assign(real(0.0f));
    minStock.Assign(real(0.0f));
    for (RealValue* r : {&par79, &par102, &par103, &par104, &par79b, &par110, &par111, &par75}) r->Assign(real(0.0f));
    mAngle.Assign(real(90.0f));
    mDir = flag(2);
    maxSlope.Assign(real(5.0f));
    slopeLimit.Assign(real(45.0f));
    par113.Assign(real(0.0f));
    // These six take 99 in the fill set whatever v is, and 0 otherwise, so they do not follow the
    // whole() rule.
    for (int32_t* i : {&stkTrim, &par77, &par76, &par74, &par33, &par114}) *i = fill ? 99 : 0;
    par107 = flag(2);
    par106 = flag(1);
    par103Mode = flag(3);
    guideMode = flag(2);
    mPat = flag(2);
    par73 = flag(2);
    cSide = flag(3);
    mOrder = flag(1);
    startPt = flag(3);
    par30 = flag(3);
    driveDir = flag(2);
    par78 = flag(2);
    par101 = flag(2);
    par80 = flag(2);
    par97 = flag(2);
    par98 = flag(1);
    entryMode = flag(2);
    par112 = flag(2);
    stepVar = flag(2);
    stepType = flag(0);
    stkType = flag(1);
    liType = flag(1);
    stkThk.Assign(real(0.0f));
    liRad.Assign(real(0.0f));
    liRamp.Assign(real(0.0f));
    dzStep.Assign(real(0.0f));
    zStepType = flag(1);
    par70.Assign(real(80.0f));
    par72.Assign(real(5.0f));
    par71.Assign(real(20.0f));
    totalDepth.Assign(real(0.0f));
    extRad.Assign(real(20.0f));
    for (RealValue* r : {&dzBlock, &par38, &par108, &par109}) r->Assign(real(0.0f));
    zBlock = flag(3);

    machZone.Reset(fill ? v : 0.0f);
    // The two flags are set after the zone's Reset so that they stand whatever it stored. The same
    // holds for countUnknown, which is set after the entry list is cleared.
    machZone.viewFlag = fill ? 0 : 1;
    machZone.zStop = fill ? 0 : 1;
    StoreText(machZone.boundaryCurve.text, text, kCurvePathCapacity);
    entryPts.Clear();
    entryPts.countUnknown = fill;

    // This has to run after all the assignments above, which would otherwise overwrite the inch
    // figures. It replaces only the fields it lists: extRad, for example, keeps 20. With units 2
    // it also replaces those fields in a fill set.
    if (units == 2) inch_overrides(*this);
    forced.fill(Forced{});
    return 1;
}

// Codes outside the switch are stored without a check, so later comparisons with a type simply
// fail for an unknown one. The comparisons in this class test the stored code, which is why 500 is
// seen as 502 from here on.
int32_t Toolpath::SetType(int32_t code) {
    switch (code) {
        case 200: code = 201; break;
        case 300: code = 301; break;
        case 400: code = 401; break;
        case 500: code = 502; break;
        case 600: code = 601; break;
        case 700: code = 710; break;
        default: break;
    }
    type = code;
    return type;
}

// Lengths and feeds are divided by s, so s must not be 0: at s 2, approach gives 1.5. Angles such
// as maxSlope are returned undivided. A result of 0 belongs to a field that is known here but has
// no step, while kNoResolution marks one with no entry, so callers must keep the two apart.
float Toolpath::FieldResolution(ToolpathField field, int /*units*/, float s) const {
    using F = ToolpathField;
    switch (field) {
        case F::approach: return 3.0f / s;
        // The step depends on the current type, so the answer can change after SetType. At s 1 a
        // type 720 cutter radius gives 0.2 and a type 710 one gives 0.02.
        case F::cutterRadius: return (type == 720 || type == 750 ? 0.2f : 0.02f) / s;
        case F::refCutterRadius: return 0.02f / s;
        case F::tol: return (type == 203 ? 1.0f : 0.001f) / s;
        case F::dzStep: return type == 204 ? 0.1f / s : 0.0f;
        case F::step: return (type == 730 || type == 770 ? 0.5f : 0.001f) / s;
        case F::frRapid:
        case F::frApproach:
        case F::frCut:
        case F::spindle:
        case F::retract:
        case F::edge:
        case F::extRad:
        case F::peckPlunge: return 0.001f / s;
        case F::liRad: return 1.0f / s;
        case F::maxSlope:
        case F::slopeLimit: return 0.001f;
        case F::liRamp: return type == 770 ? 0.001f : 0.2f;
        // This field has a resolution only while par78 is 3 or 4; the answer follows that choice
        // field, not the type.
        case F::par79: return par78 == 3 || par78 == 4 ? 0.001f : kNoResolution;
        case F::cutterCorner:
        case F::refCutterCorner:
        case F::minPktW:
        case F::minRampW:
        case F::maxPktW:
        case F::maxPktD:
        case F::stkThk:
        case F::minStock:
        case F::maxCut:
        case F::link:
        case F::par105:
        case F::par79b:
        case F::par113: return 0.0f;
        default: return kNoResolution;
    }
}

float Toolpath::FieldMaximum(ToolpathField field, int /*units*/, float /*scale*/) const {
    using F = ToolpathField;
    return field == F::liRamp || field == F::slopeLimit || field == F::par113 ? 90.0f : 99999.0f;
}

// Load gets a null path and zeros, which keep the name, mode and access given to the constructor.
// Both failures return 7, so the caller cannot tell an unreadable file from an unusable value.
int Toolpath::ReadParameterFile(const std::string& path, ExtraRecord* extra) {
    ParameterFile file(&path, 1, 2);
    if (file.Load(nullptr, 0, 0) != 0) return 7;
    // A parameter that does not read as the tool path's value (an integer
    // beyond the 32-bit range) leaves the tool path as it was.
    if (file.FillToolpath(*this, extra, nullptr) != 0) return 7;
    return 0;
}

int Toolpath::WriteParameterFile(const std::string& path, const std::string* directory, int32_t number, int units,
                                 float scale, const ExtraRecord* extra, std::string* failing) {
    ParameterFile file(nullptr, 1, 2);
    file.SetName(path);
    // Filling also marks the file modified and stores units and scale for the writer. Without that
    // mark Save would return 0 and write nothing.
    file.FillFromToolpath(*this, extra, number, units, scale, directory);
    int err = file.Save();
    if (failing) *failing = err != 0 ? path : std::string();
    return err;
}

int Toolpath::Assign(const Toolpath& other) {
    if (&other != this) *this = other;
    return 1;
}

std::string Toolpath::TypeKey() const {
    // The sub-kind comes from the stock type for 204 and from the step variant for the rest;
    // TypeName makes the same choice, so the two must change together. A type 204 with stkType 3
    // asks for the remachining key.
    return toolpath_types().StringKey(type, type == 204 ? stkType : stepVar);
}

std::string Toolpath::TypeName() const {
    return toolpath_types().TypeName(type, type == 204 ? stkType : stepVar);
}

std::string Toolpath::CommandName() const { return toolpath_types().CommandName(type); }

int Toolpath::HasStockModel() const { return (type == 204 && stkType == 3) || type == 208 ? 1 : 0; }

int Toolpath::IsRemachining() const { return remType == 2 ? 1 : 0; }

RealValue Toolpath::StockAllowance() const {
    RealValue r;
    // With stock 0 and tol 0.05 the allowance is 0.1, so it stays above zero even when no stock is
    // left.
    r.Assign(stock.Value() + tol.Value() + 0.05f);
    return r;
}

// ------------------------------------------------------ loading and saving

namespace {

// The degrees-to-radians factor of the zone files: a load rotates by it and
// a save undoes the rotation with it, so the files on disk depend on it.
constexpr float kDegreesToRadians = 0.01745511f;

// Any non-null answer switches the trace on; the variable's text is not looked at.
bool zone_trace() { return Wgetenv("MVXMENU_MZDEBUG") != nullptr; }

}  // namespace

// Only the last character of the zone is examined, so separators inside it stay as they are.
// "work", "work/" and "work\" all give "work/" followed by the base name.
std::string ToolpathFileName(int32_t n, const char* ext, const std::string* zone) {
    std::string base = toolfilebase(n, ext);
    if (!zone || zone->empty()) return base;
    std::string path = *zone;
    // A zone text that ends with the other separator (".\") is written
    // with this system's one.
    if (path.back() == '\\') path.back() = '/';
    if (path.back() != '/') path += '/';
    return path + base;
}

void ToolpathRotationMatrix(float a, float b, float c, Transform& out) {
    float m3[9];
    rotation_matrix(a * kDegreesToRadians, b * kDegreesToRadians, c * kDegreesToRadians, m3);
    // rotation_matrix rotates column vectors: the transform, on row
    // vectors, holds its transpose.
    out.SetIdentity();
    // Only the upper left 3 by 3 part is filled, so m3[5] goes to matrix[6]. The rest stays as the
    // identity left it, which means the transform has no translation.
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) out.matrix[4 * r + col] = m3[3 * r + col];
}

// The result combines frame a's matrix with the inverse of frame b's, going through the space both
// frames are defined in. The output is set before either lookup so that an early return leaves it
// defined.
int FrameTransform(int a, int b, Transform& out) {
    out.SetIdentity();
    float c1[16], c2[16];
    if (int st = getrepere(a, c1); st != 0) return st;
    if (int st = getrepereinv(b, c2); st != 0) return st;
    multmatrix(c1, c2, out.matrix);
    return 0;
}

// The table takes the matrix and its inverse as one block of 32 reals, the inverse starting at 16.
// Storing both together keeps them in step for FrameTransform, which asks for either one. The
// matrix must be invertible.
void SetFrameFromTransform(int k, const float* matrix) {
    float pair[32];
    copymatrix(pair, matrix);
    invmatrix(matrix, pair + 16);
    setreperematrices(k, pair);
}

void TransformEntryPoints(const Transform& t, EntryPointList& list) {
    for (EntryPoint& p : list.items) p.TransformBy(t.matrix);
}

// All four corners are needed because a rotation can make any of them the extreme one. A 10 by 4
// box turned by 90 degrees becomes 4 by 10, and at 45 degrees it grows to about 9.9 by 9.9. The
// starting extremes assume coordinates within 999999 of zero.
void BoxToFrame(int k, Box2& box) {
    const float corners[4][2] = {{box.xmin, box.ymin}, {box.xmin, box.ymax}, {box.xmax, box.ymin}, {box.xmax, box.ymax}};
    float xmin = 999999.0f, ymin = 999999.0f, xmax = -999999.0f, ymax = -999999.0f;
    for (const auto& c : corners) {
        float p[3] = {c[0], c[1], 0.0f};
        reppoint(k, p);
        xmin = std::min(xmin, p[0]);
        xmax = std::max(xmax, p[0]);
        ymin = std::min(ymin, p[1]);
        ymax = std::max(ymax, p[1]);
    }
    box.xmin = xmin;
    box.xmax = xmax;
    box.ymin = ymin;
    box.ymax = ymax;
}

int WriteLimitFile(const Box2& box, const Transform& t, const std::string& path, float m) {
    // The corners are listed in order round the rectangle, since the loop below joins each one to
    // its successor. The margin is added before the transform, so it is measured along the box's
    // own axes.
    float corners[4][3] = {{box.xmin - m, box.ymin - m, 0.0f},
                           {box.xmax + m, box.ymin - m, 0.0f},
                           {box.xmax + m, box.ymax + m, 0.0f},
                           {box.xmin - m, box.ymax + m, 0.0f}};
    for (auto& c : corners) transfpoint(c, t.matrix, c);
    auto point = [](const float* p) {
        return format_14_5(p[0]) + " " + format_14_5(p[1]) + " " + format_14_5(p[2]) + "\n";
    };
    std::string text;
    for (int i = 0; i < 4; ++i) {
        text += "   2   0   1    0.0000 *\n";
        text += point(corners[i]);
        // The remainder closes the outline: the fourth segment runs from corner 3 back to corner
        // 0.
        text += point(corners[(i + 1) % 4]);
    }
    RawTextFile file(&path, 1, 2);
    file.SetContents(text.c_str(), -1, false);
    return file.Save();
}

void ReportFileResult(int status, const std::string& path, std::string* failing) {
    if (failing) *failing = status != 0 ? path : std::string();
}

int Toolpath::LoadParameters(int32_t n, ExtraRecord* extra, const std::string& zone) {
    return ReadParameterFile(ToolpathFileName(n, ".par", &zone), extra);
}

int Toolpath::SaveParameters(int32_t n, const std::string& zone, const std::string* directory, int32_t number,
                             int units, float scale, const ExtraRecord* extra, std::string* failing) {
    // The files are still named by n; only the number stored among the parameters changes.
    if (number < 0) number = n;
    return WriteParameterFile(ToolpathFileName(n, ".par", &zone), directory, number, units, scale, extra, failing);
}

int Toolpath::Load(int32_t n, const std::string& zone, ExtraRecord* extra, std::string* failing) {
    std::string local;
    // With a local text standing in for a null pointer, the code below can report a path without
    // testing for one.
    if (!failing) failing = &local;
    failing->clear();

    if (int st = LoadParameters(n, extra, zone); st != 0) {
        *failing = ToolpathFileName(n, ".par", &zone);
        return st;
    }
    // Levels come from this tool path's own .niv alone, never from the
    // tool path loaded before it.
    varZSteps.Clear();

    const std::string mul = ToolpathFileName(n, ".mul", &zone);
    ZoneFile zoneFile(&mul, 1, 2);
    if (int err = zoneFile.Load(nullptr, 0, 0); err != 0) {
        *failing = mul;
        return err;
    }
    // Only the matrix is taken from the zone file; the limits it holds are not copied into
    // machZone.
    copymatrix(machZone.matrix, zoneFile.zone.matrix);
    if (!machZone.viewName.empty()) {
        // The named view is read as the zone file's companion; nothing is
        // taken from it.
        float view[kViewReals];
        loadview(machZone.viewName.c_str(), view);
    }
    // The file holds the frame without the angle, so the rotation is applied here. An angle of 0
    // skips the product and keeps the matrix exactly as read.
    if (mAngle.Value() != 0.0f) {
        Transform r;
        ToolpathRotationMatrix(0.0f, 0.0f, mAngle.Value(), r);
        multmatrix(r.matrix, machZone.matrix, machZone.matrix);
    }
    // This has to follow the rotation, so that frame 3 includes the angle. After a save it is
    // frame 4 that includes the angle, and frame 3 is the unrotated one.
    SetFrameFromTransform(3, machZone.matrix);
    if (zone_trace()) plat::console_out("Load " + std::to_string(n) + " - mzone:\n" + machZone.MachiningZone::Write() + "\n");

    const std::string niv = ToolpathFileName(n, ".niv", &zone);
    LevelFile levels(&niv, 1, 2);
    // A failed read is not an error: zStepType keeps its value and the level list stays empty. A
    // file that does load forces 3, whatever the parameters said.
    if (levels.Load(nullptr, 0, 0) == 0) {
        zStepType = 3;
        varZSteps.Assign(levels.levels);
    }

    const std::string per = ToolpathFileName(n, ".per", &zone);
    EntryPointFile points(&per, 1, 2);
    if (points.Load(nullptr, 0, 0) == 0) {
        Transform t;
        // The file holds the points in frame 1 and memory holds them in frame 2; the save uses the
        // opposite transform.
        FrameTransform(1, 2, t);
        TransformEntryPoints(t, points.points);
        entryPts.Assign(points.points);
    }

    // Set after the points are read, because it depends on their count. The driving curve wins
    // over entry points: with both present the mode is 2, with points alone 3, with neither 1.
    if (type == 305 && stepVar == 2) guideMode = !drvCrv.text.empty() ? 2 : entryPts.Count() > 0 ? 3 : 1;
    if (type == 773) entryMode = entryPts.Count() > 0 ? 1 : 2;
    return 0;
}

int Toolpath::mCao_to_Usi(int32_t n, const std::string& zone, const std::string* directory, int units, float scale,
                          const ExtraRecord* extra, std::string* failing) {
    // Zero means not given, and the tool path's own units or scale is used; no caller can ask for
    // a scale of 0.
    if (units == 0) units = GetUnits();
    if (scale == 0.0f) scale = GetScale();

    Transform unrotated;
    copymatrix(unrotated.matrix, machZone.matrix);
    if (mAngle.Value() != 0.0f) {
        Transform r;
        // machZone.matrix includes the angle, so the opposite angle gives back the frame the zone
        // file holds: what Load turned by 90 is turned by -90 here. The work is done on a copy,
        // leaving the tool path itself unchanged.
        ToolpathRotationMatrix(0.0f, 0.0f, -mAngle.Value(), r);
        multmatrix(r.matrix, unrotated.matrix, unrotated.matrix);
    }
    if (zone_trace()) {
        plat::console_out("mzZone " + std::to_string(n) + " :\n" + machZone.MachiningZone::Write());
        plat::console_out("mCao_to_Usi - " + std::to_string(n) + ":\n" + unrotated.Transform::Write());
    }
    // Both frames must be in the table before FrameTransform and BoxToFrame are called below, as
    // those look frame 4 up by number.
    SetFrameFromTransform(3, unrotated.matrix);
    SetFrameFromTransform(4, machZone.matrix);
    Transform toBase;
    FrameTransform(4, 1, toBase);

    // The parameters go first, and the first failure ends the save. Files written before it stay
    // on disk, so a failed save can leave a mixture of new and old files.
    if (int st = SaveParameters(n, zone, directory, -1, units, scale, extra, failing); st != 0) return st;

    auto report = [&](int status, const std::string& path) {
        ReportFileResult(status, path, failing);
        return status;
    };

    const std::string mul = ToolpathFileName(n, ".mul", &zone);
    {
        ZoneFile file(nullptr, 1, 2);
        MachiningZone z;
        copymatrix(z.matrix, unrotated.matrix);
        z.xmin = machZone.xmin;
        z.xmax = machZone.xmax;
        z.ymin = machZone.ymin;
        z.ymax = machZone.ymax;
        z.zmin = machZone.zmin;
        z.zmax = machZone.zmax;
        // The limits belong to the rotated frame, so for a rotated zone x and y become the
        // rectangle enclosing the corners carried through frame 4. The z limits are kept.
        if (mAngle.Value() != 0.0f) BoxToFrame(4, z);
        file.Assign(z);
        if (int st = report(file.SaveAs(mul, 1), mul)) return st;
    }

    const std::string lim = ToolpathFileName(n, ".lim", &zone);
    {
        int st = 0;
        const bool outlined = (type == 305 && (stepVar == 1 || stepVar == 2)) || type == 306 || type == 307 ||
                              type == 308 || type == 603 || type == 720 || type == 750;
        // The order of the tests decides: a boundary curve is copied whatever the type or angle,
        // and a rotated zone gets its plain rectangle with no margin. Only an unrotated zone
        // reaches the type test.
        if (!machZone.boundaryCurve.text.empty()) {
            st = FileCopy(machZone.boundaryCurve.text, lim);
        } else if (mAngle.Value() != 0.0f) {
            st = WriteLimitFile(machZone, toBase, lim, 0.0f);
        } else if (outlined) {
            // The margin is one cutter diameter on each side: a radius of 3 gives 6, so a box 10
            // wide is written 22 wide.
            float margin = type == 720 || type == 750 ? 2.0f * cutter.radius.Value() : 0.0f;
            st = WriteLimitFile(machZone, toBase, lim, margin);
        } else {
            st = FileDelete(lim);
        }
        if (report(st, lim)) return st;
    }

    const std::string niv = ToolpathFileName(n, ".niv", &zone);
    {
        int st = 0;
        if (zStepType == 3) {
            LevelFile file(nullptr, 1, 2);
            file.Assign(varZSteps);
            st = file.SaveAs(niv, 1);
        } else {
            // An old level file has to go, because Load switches zStepType to 3 whenever it finds
            // one that reads.
            st = FileDelete(niv);
        }
        if (report(st, niv)) return st;
    }

    const std::string per = ToolpathFileName(n, ".per", &zone);
    {
        int st = 0;
        if (entryPts.Count() > 0) {
            EntryPointList copy;
            // The points are transformed in a copy, so the ones in memory stay in frame 2 and a
            // second save gives the same file.
            copy.Assign(entryPts);
            Transform t;
            FrameTransform(2, 1, t);
            TransformEntryPoints(t, copy);
            EntryPointFile file(nullptr, 1, 2);
            file.Assign(copy);
            st = file.SaveAs(per, 1);
        } else {
            st = FileDelete(per);
        }
        if (report(st, per)) return st;
    }

    // An empty curve path removes the numbered copy, so a curve that was dropped does not stay
    // with the tool path.
    for (const auto& [curve, ext] : {std::pair{&drvCrv, ".cur"}, std::pair{&mCrv, ".c2"}}) {
        const std::string path = ToolpathFileName(n, ext, &zone);
        int st = curve->text.empty() ? FileDelete(path) : FileCopy(curve->text, path);
        if (report(st, path)) return st;
    }
    return 0;
}

}  // namespace mvx::tpvars
