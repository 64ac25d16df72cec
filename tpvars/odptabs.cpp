/*
 * Converts a tool path to and from a table of numbered slots, with reals and texts side by side.
 * MapParameters picks the direction: writing empties the table and fills it, while reading decodes
 * the slots through SlotReader into a copy that replaces the caller's tool path only if the
 * integer slots it read fit. The two directions mirror each other slot by slot, so a code changed
 * in one must change in the other. Some slots depend on others: the type and zBlock choose the
 * field behind slot 38, the type the one behind slot 79, and stock and cutter radius enter slot
 * 58.
 */
#include "tpvars/odptabs.hpp"

#include <algorithm>
#include <cmath>

#include "platform/os.hpp"
#include "tpvars/filefns.hpp"
#include "tpvars/textnum.hpp"
#include "workzone/outildat.hpp"

namespace mvx::tpvars {

ParameterTable::ParameterTable() {
    int32_t npar = 0, ntext = 0;
    par_dimensions(npar, ntext);
    // One more than the number of parameters, so that slot k sits at index k. The mapping indexes
    // the vectors directly, up to slot 114 and for forced values up to 140, so count must be
    // greater than the highest slot used.
    count = npar + 1;
    width = ntext;
    reals.assign(static_cast<size_t>(count), 0.0f);
    texts.assign(static_cast<size_t>(count), std::nullopt);
}

namespace {

constexpr size_t kDescriptionPart = 80;

// For these tool paths write_table puts 0 in slots 8 and 39 whatever mDir and mAngle hold; slot 8
// then reads back as mDir 2.
bool special_type(const Toolpath& tp) {
    return tp.type == 305 || tp.type == 601 || tp.type == 602 || tp.type == 603 || (tp.type == 204 && tp.mPat == 1);
}

bool near(float v, float a) { return std::fabs(v - a) < 0.01f; }

// Reads the slots of a table; an integer slot whose real has no 32-bit
// integer part marks the reading as failed.
class SlotReader {
public:
    explicit SlotReader(const ParameterTable& t) : t_(t) {}
    float real(int k) const { return t_.reals[static_cast<size_t>(k)]; }
    // Truncated toward zero.
    int32_t integer(int k) {
        double v = real(k);
        // The comparison is made in double, where both limits are exact, and is negated so that
        // NaN fails too: 2147483648.0 is refused, -2147483648.0 accepted. The 0 returned lets the
        // reading run on, while ok_ stays false to the end.
        if (!(v > -2147483649.0 && v < 2147483648.0)) {
            ok_ = false;
            return 0;
        }
        return static_cast<int32_t>(v);
    }
    std::string text(int k) const { return t_.texts[static_cast<size_t>(k)].value_or(std::string()); }
    bool ok() const { return ok_; }

private:
    const ParameterTable& t_;
    bool ok_ = true;
};

// The tool path's field that slot 38 holds for its type.
RealValue& slot38_field(Toolpath& tp) {
    // Relies on type and zBlock being set already. slot38_value must test the same cases in the
    // same order, or a value written from one field would be read back into another.
    if (tp.type == 304 || tp.type == 308 || tp.type == 603) return tp.edge;
    if (tp.type >= 771 && tp.type <= 773) return tp.par38;
    return tp.zBlock == 1 ? tp.dzBlock : tp.totalDepth;
}

RealValue& slot79_field(Toolpath& tp) { return tp.type == 207 ? tp.par79b : tp.par79; }

float slot38_value(const Toolpath& tp) {
    if (tp.type == 304 || tp.type == 308 || tp.type == 603) return tp.edge.Value();
    if (tp.type >= 771 && tp.type <= 773) return tp.par38.Value();
    return tp.zBlock == 1 ? tp.dzBlock.Value() : tp.totalDepth.Value();
}

bool read_table(const ParameterTable& table, Toolpath& tp, ExtraRecord* extra, const std::string* directory,
                int32_t* number) {
    SlotReader s(table);
    // The defaults matter beyond this point: stkType and par30 are set below only for the codes
    // known there, and otherwise keep what Reset gave them.
    tp.Reset(0, nullptr, 1, 99999.0f, "**");
    if (number) *number = s.integer(2);

    tp.cutter.cornerRadius.Assign(s.real(3));
    // A radius slot of 0 means "same as the corner radius": slots 3 and 4 holding 5 and 0 give 5
    // for both. The writer stores 0 when the two are equal.
    tp.cutter.radius.Assign(s.real(4) != 0.0f ? s.real(4) : s.real(3));
    tp.refCutter.cornerRadius.Assign(s.real(5));
    tp.refCutter.radius.Assign(s.real(6) != 0.0f ? s.real(6) : s.real(5));
    tp.step.Assign(s.real(7));
    // Tested as a truncated real, not through integer(), so 0.5 counts as 0 and gives 2, and a
    // huge value does not fail the reading.
    tp.mDir = std::trunc(s.real(8)) != 0.0f ? 1 : 2;
    tp.tol.Assign(s.real(9));
    tp.stock.Assign(s.real(10));
    tp.stkThk.Assign(s.real(11));
    // In the table 100 stands for a maxCut of 0, within 0.01 either way; the writer turns a maxCut
    // smaller than 0.01 in size into 100.
    tp.maxCut.Assign(near(s.real(12), 100.0f) ? 0.0f : s.real(12));
    NamedMachiningZone& z = tp.machZone;
    z.xmin = s.real(13);
    z.xmax = s.real(14);
    z.ymin = s.real(15);
    z.ymax = s.real(16);
    z.zmin = s.real(17);
    tp.retract.Assign(s.real(18));
    tp.dzStep.Assign(s.real(19));
    // The step type has no slot of its own. The writer stores a step of 0 for types 1 and 3, so a
    // 3 comes back as 1.
    tp.zStepType = tp.dzStep.Value() != 0.0f ? 2 : 1;
    tp.approach.Assign(s.real(20));
    {
        float v = s.real(21);
        // The codes are permuted, not shifted: 1, 2, 3 become 3, 1, 2. The comparison is exact, so
        // 1.5 gives 0.
        tp.startPt = v == 1.0f ? 3 : v == 2.0f ? 1 : v == 3.0f ? 2 : v == 4.0f ? 4 : 0;
    }
    {
        int32_t v = s.integer(22);
        if (v == 1 || v == 2) tp.stkType = v;
    }
    tp.frCut.Assign(s.real(23));
    tp.frApproach.Assign(s.real(24));
    tp.frRapid.Assign(s.real(25));
    tp.spindle.Assign(s.real(26));
    {
        int32_t v = s.integer(27);
        // Slot values 0 to 3 become 1 to 4. The writer sends 1 and unknown patterns alike to 0, so
        // an mPat of 0 comes back as 1.
        tp.mPat = v >= 0 && v <= 3 ? v + 1 : 0;
    }
    // Must be read before slots 38 and 79, whose target field depends on it.
    tp.type = s.integer(28);

    {
        int32_t v = s.integer(30);
        // Codes 1 and 2 swap meaning on the way in: 0, 1, 2 become 1, 3, 2.
        if (v == 0) tp.par30 = 1;
        else if (v == 1) tp.par30 = 3;
        else if (v == 2) tp.par30 = 2;
    }
    tp.peckPlunge.Assign(s.real(31));
    tp.driveDir = s.integer(32);
    tp.par33 = s.real(33) == 0.0f ? 1 : 0;
    {
        int32_t v = s.integer(34);
        tp.cSide = v >= 1 && v <= 3 ? v : 0;
    }
    tp.par35 = s.integer(35);
    tp.liRad.Assign(s.real(36));
    tp.link.Assign(s.real(37));
    // Taken out of numerical order because slot38_field on the next line looks at zBlock.
    tp.zBlock = s.integer(50);
    slot38_field(tp).Assign(s.real(38));
    tp.mAngle.Assign(s.real(39));
    {
        float v = s.real(40);
        // A slot of 0 becomes 5, and 1 to 4 stay as they are. The writer gives 0 for anything
        // outside 1 to 4, so both 5 and 0 come back as 5.
        z.boundaryStop = v == 0.0f ? 5 : v == 1.0f ? 1 : v == 2.0f ? 2 : v == 3.0f ? 3 : v == 4.0f ? 4 : 0;
    }
    tp.extRad.Assign(s.real(41));
    tp.liRamp.Assign(s.real(42));
    tp.maxPktW.Assign(s.real(43));

    tp.slopeLimit.Assign(s.real(45));
    {
        int32_t v = s.integer(46);
        tp.mOrder = v == 1 || v == 2 ? v : 0;
    }
    {
        float v = s.real(47);
        // Slot value 99 carries two fields at once: liType 3 together with stepType 2. A plain 3
        // gives liType 3 with stepType 1.
        tp.liType = v == 1.0f ? 1 : v == 2.0f ? 2 : v == 3.0f || v == 99.0f ? 3 : 0;
        tp.stepType = v == 99.0f ? 2 : 1;
    }
    tp.maxPktD.Assign(s.real(48));
    tp.maxSlope.Assign(s.real(49));
    {
        float v = s.real(51);
        tp.stepVar = v == 1.0f ? 2 : v == 2.0f ? 1 : 0;
    }
    // A very low zmin marks zStop 1; the writer stores -99999 for it in place of the real zmin.
    // Slot 52 is then not looked at, so a bad value there cannot fail the reading.
    if (z.zmin < -9998.0f) {
        z.zStop = 1;
    } else {
        int32_t v = s.integer(52);
        z.zStop = v == 0 ? 2 : v == 2 ? 3 : v == 1 ? 4 : 2;
    }
    tp.cppNum = s.integer(53);
    tp.remType = s.integer(54) == 1 ? 2 : 1;
    // Has to follow slot 22, since it overrides the stkType taken from there.
    if (near(s.real(55), 1.0f)) tp.stkType = 3;
    tp.minStock.Assign(s.real(56));
    tp.stkTrim = s.integer(57);
    {
        // The table holds the width left after stock and cutter radius are taken off both sides.
        // With stock 0.5 and radius 5, w is 11: a slot of 3 becomes 14, and the writer turns 14
        // back into 3. Both fields must be set by now.
        float w = 2.0f * (tp.stock.Value() + tp.cutter.radius.Value());
        float v = s.real(58);
        tp.minPktW.Assign(v > 0.0f ? v + w : v);
    }
    tp.minRampW.Assign(s.real(59));
    tp.autoFlags = s.integer(60);

    StoreText(tp.comment, s.text(61), kCommentCapacity);
    StoreText(z.boundaryCurve.text, CurveFileName(s.text(62), directory, false), kCurvePathCapacity);
    StoreText(z.viewName, s.text(63), kViewNameCapacity);
    z.viewFlag = z.viewName.empty() ? 1 : 2;
    StoreText(tp.drvCrv.text, CurveFileName(s.text(64), directory, false), kCurvePathCapacity);
    StoreText(tp.parText65, s.text(65), kPlainTextCapacity);
    StoreText(tp.parText66, s.text(66), kPlainTextCapacity);
    StoreText(tp.cutterDesc, s.text(67), kCutterDescCapacity);
    if (std::string more = s.text(68); !more.empty()) {
        std::string desc = tp.cutterDesc;
        // Padding puts the second part at column 80, where the writer cuts the description: a
        // first part of 30 characters gets 50 blanks before slot 68 is appended.
        if (desc.size() < kDescriptionPart) desc.resize(kDescriptionPart, ' ');
        StoreText(tp.cutterDesc, desc + more, kCutterDescCapacity);
    }

    tp.par70.Assign(s.real(70));
    tp.par71.Assign(s.real(71));
    tp.par72.Assign(s.real(72));
    tp.par73 = s.integer(73);
    tp.par74 = s.integer(74);
    tp.par75.Assign(s.real(75));
    tp.par76 = s.integer(76);
    tp.par77 = s.integer(77);
    tp.par78 = s.integer(78);
    slot79_field(tp).Assign(s.real(79));
    tp.par80 = s.integer(80) == 1 ? 3 : 2;
    StoreText(tp.mCrv.text, CurveFileName(s.text(81), directory, false), kCurvePathCapacity);

    if (extra) {
        for (int k = 0; k < 5; ++k) extra->reals[static_cast<size_t>(k)] = s.real(91 + k);
        extra->value = s.integer(96);
    }
    tp.par97 = s.integer(97);
    tp.par98 = s.integer(98);
    tp.par99 = s.integer(99);
    tp.par100 = s.real(100);
    tp.par101 = s.integer(101);
    tp.par102.Assign(s.real(102));
    tp.par103.Assign(s.real(103));
    tp.par104.Assign(s.real(104));
    tp.par105.Assign(s.real(105));
    tp.par106 = s.integer(106) != 0 ? 2 : 1;
    tp.par107 = s.integer(107) != 0 ? 1 : 2;
    // Derived, not stored: a non-zero par103 gives 1, else a non-zero par79b gives 3, else 2. Slot
    // 79 must be read first, as it fills par79b for type 207. The writer uses the mode to decide
    // whether par103 and par79b are stored or replaced by 0.
    tp.par103Mode = tp.par103.Value() != 0.0f ? 1 : tp.par79b.Value() != 0.0f ? 3 : 2;
    tp.par108.Assign(s.real(108));
    tp.par109.Assign(s.real(109));
    tp.par110.Assign(s.real(110));
    tp.par111.Assign(s.real(111));
    tp.par112 = s.real(112) != 0.0f ? 2 : 1;
    tp.par113.Assign(s.real(113));
    tp.par114 = s.integer(114);
    return s.ok();
}

void write_table(ParameterTable& table, const Toolpath& tp, const ExtraRecord* extra, const std::string* directory,
                 const int32_t* number) {
    auto set = [&](int k, float v) { table.reals[static_cast<size_t>(k)] = v; };
    // A float holds whole numbers exactly only up to 16777216 in size; 16777217 would be stored as
    // 16777216.
    auto set_i = [&](int k, int32_t v) { set(k, static_cast<float>(v)); };
    auto set_text = [&](int k, std::string v) { table.texts[static_cast<size_t>(k)] = std::move(v); };

    // Clearing first matters because some slots are set only under a condition (2, 46, 55, 68, 91
    // to 96) and would otherwise keep values of an earlier tool path.
    std::fill(table.reals.begin(), table.reals.end(), 0.0f);
    std::fill(table.texts.begin(), table.texts.end(), std::nullopt);
    set(1, 1.0f);
    const bool special = special_type(tp);
    if (number) set_i(2, *number);

    auto radius = [](const Cutter& c) { return c.radius.Value() != c.cornerRadius.Value() ? c.radius.Value() : 0.0f; };
    set(3, tp.cutter.cornerRadius.Value());
    set(4, radius(tp.cutter));
    set(5, tp.refCutter.cornerRadius.Value());
    set(6, radius(tp.refCutter));
    set(7, tp.step.Value());
    set(8, special || tp.mDir == 2 ? 0.0f : 1.0f);
    set(9, tp.tol.Value());
    set(10, tp.stock.Value());
    set(11, tp.stkThk.Value());
    set(12, std::fabs(tp.maxCut.Value()) < 0.01f ? 100.0f : tp.maxCut.Value());
    const NamedMachiningZone& z = tp.machZone;
    set(13, z.xmin);
    set(14, z.xmax);
    set(15, z.ymin);
    set(16, z.ymax);
    set(17, z.zStop == 1 ? -99999.0f : z.zmin);
    set(18, tp.retract.Value());
    set(19, tp.zStepType == 1 || tp.zStepType == 3 ? 0.0f : tp.dzStep.Value());
    set(20, tp.approach.Value());
    {
        int32_t v = tp.startPt;
        set_i(21, v == 1 ? 2 : v == 2 ? 3 : v == 3 ? 1 : v == 4 ? 4 : 0);
    }
    // Only type 204 stores its stkType here, with 3 written as 1 and told apart by slot 55. The 0
    // of other types leaves the default in place on reading.
    set_i(22, tp.type == 204 ? (tp.stkType == 2 ? 2 : 1) : 0);
    set(23, tp.frCut.Value());
    set(24, tp.frApproach.Value());
    set(25, tp.frRapid.Value());
    set(26, tp.spindle.Value());
    set_i(27, tp.mPat >= 2 && tp.mPat <= 4 ? tp.mPat - 1 : 0);
    set_i(28, tp.type);

    {
        int32_t v = tp.par30;
        set_i(30, v == 1 ? 0 : v == 2 ? 2 : v == 3 ? 1 : 0);
    }
    set(31, tp.peckPlunge.Value());
    set_i(32, tp.driveDir);
    set(33, tp.par33 != 0 ? 0.0f : 1.0f);
    set_i(34, tp.cSide >= 1 && tp.cSide <= 3 ? tp.cSide : 0);
    set_i(35, tp.par35);
    set(36, tp.liType == 2 ? 0.0f : tp.liRad.Value());
    set(37, tp.link.Value());
    set_i(50, tp.zBlock);
    set(38, slot38_value(tp));
    set(39, special ? 0.0f : tp.mAngle.Value());
    set_i(40, z.boundaryStop >= 1 && z.boundaryStop <= 4 ? z.boundaryStop : 0);
    set(41, tp.extRad.Value());
    set(42, tp.liRamp.Value());
    set(43, tp.maxPktW.Value());

    set(45, tp.slopeLimit.Value());
    if (tp.mOrder == 1 || tp.mOrder == 2) set_i(46, tp.mOrder);
    {
        int32_t v = tp.liType;
        set_i(47, v == 1 ? 1 : v == 2 ? 2 : v == 3 ? (tp.stepType == 2 ? 99 : 3) : 0);
    }
    set(48, tp.maxPktD.Value());
    set(49, tp.maxSlope.Value());
    set_i(51, tp.stepVar == 1 ? 2 : tp.stepVar == 2 ? 1 : 0);
    set_i(52, z.zStop == 2 ? 0 : z.zStop == 3 ? 2 : z.zStop == 4 ? 1 : 0);
    set_i(53, tp.cppNum);
    set_i(54, tp.remType == 2 ? 1 : 0);
    if (tp.stkType == 3) set(55, 1.0f);
    set(56, tp.minStock.Value());
    set_i(57, tp.stkTrim);
    {
        float w = 2.0f * (tp.stock.Value() + tp.cutter.radius.Value());
        // Takes off what reading adds; a width smaller than w is stored as 0, not as a negative
        // number.
        float v = tp.minPktW.Value() - w;
        set(58, v < 0.0f ? 0.0f : v);
    }
    set(59, tp.minRampW.Value());
    set_i(60, tp.autoFlags);

    set_text(61, tp.comment);
    set_text(62, CurveFileName(z.boundaryCurve.text, directory, true));
    set_text(63, z.viewName);
    set_text(64, CurveFileName(tp.drvCrv.text, directory, true));
    set_text(65, tp.parText65);
    set_text(66, tp.parText66);
    set_text(67, tp.cutterDesc.substr(0, kDescriptionPart));
    if (tp.cutterDesc.size() > kDescriptionPart) set_text(68, tp.cutterDesc.substr(kDescriptionPart));

    set(70, tp.par70.Value());
    set(71, tp.par71.Value());
    set(72, tp.par72.Value());
    set_i(73, tp.par73);
    set_i(74, tp.par74);
    set(75, tp.par75.Value());
    set_i(76, tp.par76);
    set_i(77, tp.par77);
    set_i(78, tp.par78);
    set(79, tp.type == 207 ? (tp.par103Mode == 2 ? 0.0f : tp.par79b.Value()) : tp.par79.Value());
    set(80, tp.par80 == 3 ? 1.0f : 0.0f);
    set_text(81, CurveFileName(tp.mCrv.text, directory, true));

    if (extra) {
        for (int k = 0; k < 5; ++k) set(91 + k, extra->reals[static_cast<size_t>(k)]);
        set_i(96, extra->value);
    }
    set_i(97, tp.par97);
    set_i(98, tp.par98);
    set_i(99, tp.par99);
    set(100, tp.par100);
    set_i(101, tp.par101);
    set(102, tp.par102.Value());
    set(103, tp.par103Mode != 1 ? 0.0f : tp.par103.Value());
    set(104, tp.par104.Value());
    set(105, tp.par105.Value());
    set(106, tp.par106 == 1 ? 0.0f : 1.0f);
    set(107, tp.par107 == 2 ? 0.0f : 1.0f);
    set(108, tp.par108.Value());
    set(109, tp.par109.Value());
    set(110, tp.par110.Value());
    set(111, tp.par111.Value());
    set(112, tp.par112 == 1 ? 0.0f : 1.0f);
    set(113, tp.par113.Value());
    set_i(114, tp.par114);

    // Runs last so that a forced value replaces the one computed above. Only reals can be forced,
    // and slots outside 1 to 140 are skipped without a message.
    for (const Toolpath::Forced& f : tp.forced) {
        if (f.slot < 1 || f.slot > 140) continue;
        plat::console_out("Force " + std::to_string(f.slot) + " to " + format_f(f.value) + "\n");
        set(f.slot, f.value);
    }
}

}  // namespace

int MapParameters(ParameterTable& table, int direction, Toolpath& tp, ExtraRecord* extra, const std::string* directory,
                  int32_t* number) {
    if (direction == kToolpathToTable) {
        write_table(table, tp, extra, directory, number);
        return 0;
    }
    // Read into a copy, so that a table that does not read leaves the
    // caller's tool path, extra record and number as they were.
    Toolpath copy(tp);
    ExtraRecord extra_copy = extra ? *extra : ExtraRecord{};
    int32_t number_copy = number ? *number : 0;
    // Null is passed on for what the caller did not ask for, so slots 2 and 96 can fail the
    // reading only when number or extra is wanted.
    if (!read_table(table, copy, extra ? &extra_copy : nullptr, directory, number ? &number_copy : nullptr)) return 1;
    tp.Assign(copy);
    if (extra) *extra = extra_copy;
    if (number) *number = number_copy;
    return 0;
}

std::string CurveFileName(const std::string& name, const std::string* directory, bool writing) {
    if (name.empty()) return std::string();
    if (!directory) return name;
    SplitPathRecord parts;
    parts.path = name;
    if (SplitPath(parts) != 0) return name;
    if (writing) {
        // The match is exact, including case and any trailing separator; a name from another
        // directory keeps its full path.
        if (parts.drive + parts.directory == *directory) {
            parts.drive.clear();
            parts.directory.clear();
            JoinPath(parts);
        }
    } else if (NotAFile(name) != 0) {
        // Only missing parts are filled in: a name with its own extension or directory keeps it,
        // and the drive is left alone.
        if (parts.extension.empty()) parts.extension = ".crv";
        if (parts.directory.empty()) parts.directory = *directory;
        JoinPath(parts);
    }
    return parts.path;
}

}  // namespace mvx::tpvars
