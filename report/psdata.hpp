// Data items of a PostScript report: numbered texts, numbers and HP-GL
// plots that a result line places by a reference between the item marks.
// Each item prints itself into the field that its reference occupies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvx::report {

// The template evaluation an item uses: a text evaluated in the work zone
// of the run (the report ends with its run).
using PsEvaluate = std::string (*)(const std::string& text);

class PsDataItem {
public:
    explicit PsDataItem(int32_t number) : number_(number) {}
    virtual ~PsDataItem() = default;
    int32_t number() const { return number_; }
    // Prints into the field from the begin mark's column `start` to the
    // column just after the end mark `end`.
    virtual void print(int start, int end);

private:
    int32_t number_;
};

class PsString : public PsDataItem {
public:
    PsString(int32_t number, std::string text) : PsDataItem(number), text_(std::move(text)) {}

protected:
    std::string text_;
};

class PsLString : public PsString {
public:
    using PsString::PsString;
    void print(int start, int end) override;
};
class PsRString : public PsString {
public:
    using PsString::PsString;
    void print(int start, int end) override;
};
class PsCString : public PsString {
public:
    using PsString::PsString;
    void print(int start, int end) override;
};

class PsRealItem : public PsDataItem {
public:
    // Negative widths and decimals count as 0; a width of 30 or more is
    // 29; decimals beyond the width are the width less one.
    PsRealItem(int32_t number, int32_t width, int32_t decimals, float value);
    int32_t width() const { return width_; }
    int32_t decimals() const { return decimals_; }

protected:
    int32_t width_;
    int32_t decimals_;
    float value_;
};

class PsLReal : public PsRealItem {
public:
    using PsRealItem::PsRealItem;
    void print(int start, int end) override;
};
class PsRReal : public PsRealItem {
public:
    using PsRealItem::PsRealItem;
    void print(int start, int end) override;
};

// The text evaluated once, when the item is defined.
class PsEvalItem : public PsDataItem {
public:
    PsEvalItem(int32_t number, std::string text, bool has_text)
        : PsDataItem(number), text_(std::move(text)), has_text_(has_text) {}

protected:
    std::string text_;
    bool has_text_;
};

class PsLEval : public PsEvalItem {
public:
    using PsEvalItem::PsEvalItem;
    void print(int start, int end) override;
};
class PsREval : public PsEvalItem {
public:
    using PsEvalItem::PsEvalItem;
    void print(int start, int end) override;
};
class PsCEval : public PsEvalItem {
public:
    using PsEvalItem::PsEvalItem;
    void print(int start, int end) override;
};

// The template text evaluated anew at each print.
class PsSet : public PsDataItem {
public:
    PsSet(int32_t number, std::string text, PsEvaluate evaluate)
        : PsDataItem(number), text_(std::move(text)), evaluate_(evaluate) {}

protected:
    std::string evaluated() const;
    std::string text_;
    PsEvaluate evaluate_;
};

class PsLSet : public PsSet {
public:
    using PsSet::PsSet;
    void print(int start, int end) override;
};
class PsRSet : public PsSet {
public:
    using PsSet::PsSet;
    void print(int start, int end) override;
};
class PsCSet : public PsSet {
public:
    using PsSet::PsSet;
    void print(int start, int end) override;
};

class PsHpgl : public PsDataItem {
public:
    PsHpgl(int32_t number, int32_t width, int32_t height, std::string file)
        : PsDataItem(number), width_(width), height_(height), file_(std::move(file)) {}
    void print(int start, int end) override;

private:
    int32_t width_;
    int32_t height_;
    std::string file_;
};

// Codes of the item types; a name not in the table gets kPsUnknownType.
enum PsItemType : int {
    kPsUnknownType = 0,
    kPsLString = 1, kPsRString, kPsCString, kPsLReal, kPsRReal, kPsHpglType,
    kPsLEval, kPsREval, kPsCEval, kPsLSet, kPsRSet, kPsCSet,
};

inline constexpr int kPsMaxArgs = 10;
inline constexpr size_t kPsJoinLimit = 511;

// PSDATA n = TYPE arguments; `arg` is just after the keyword.
void eval_PSDATA(const std::string& line, size_t arg);
// 0, -31 for too few arguments, -33 for a type not in the table.
int ps_create_item(int32_t number, const std::string& text, PsEvaluate evaluate);
// The arguments of an item, at most 10; the type code of the first (upper-
// cased), kPsUnknownType when there is none.
int ps_split_args(const std::string& text, std::vector<std::string>& args);
// The arguments from `first` on, joined with single blanks, at most 511
// characters.
std::string ps_join_args(const std::vector<std::string>& args, size_t first);
// The second, third and fourth arguments evaluated as template text.
void ps_eval_three_args(const std::vector<std::string>& args, PsEvaluate evaluate, std::string results[3]);
void ps_free_three_args(std::string results[3]);

void ps_reset_items(size_t room);
bool ps_items_full();
void ps_grow_items(size_t room);
// The first item defined with the number; null when there is none.
PsDataItem* ps_find_item(int32_t number);

}  // namespace mvx::report
