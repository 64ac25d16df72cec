/*
 * Loads and saves files through a small state machine of new, clean and modified, with the format
 * left to ReadContents and WriteContents. Load and Save turn the 1 or 0 of those methods into
 * error codes and mark the file clean on success. Item files pass their text through an in-memory
 * buffer, while parameter files go through fixed-width tables. A file opened by name has only its
 * name checked and its contents copied, never rewritten from memory.
 */
#include "tpvars/typedfile.hpp"

#include <algorithm>
#include <vector>

#include "platform/os.hpp"
#include "support/charfuns.hpp"
#include "tpvars/filefns.hpp"
#include "workzone/outildat.hpp"

namespace mvx::tpvars {

namespace {
constexpr size_t kPathRoom = kMaxPath + 1;  // the path as the parameter services take it
}

TypedFile::TypedFile(const std::string* path, int32_t mode, int32_t access) {
    if (path) SetName(*path);
    if (mode != 0) mode_ = mode;
    if (access != 0) access_ = access;
}

// A path that is too long is refused with 0 and the previous one stays in force.
int TypedFile::SetName(const std::string& path) {
    if (path.size() > kMaxPath) return 0;
    path_ = path;
    return 1;
}

int TypedFile::SetMode(int32_t mode) {
    mode_ = mode;
    return 1;
}

int TypedFile::SetAccess(int32_t access) {
    access_ = access;
    return 1;
}

// A length of -1 takes the whole text, a positive one at most that many characters; 0 and other
// negatives add nothing. Without append the old contents go even when the text is null.
void TypedFile::SetContents(const char* text, int32_t length, bool append) {
    if (!append) {
        contents_.clear();
        state_ = kStateModified;
    }
    if (!text) return;
    std::string_view t(text);
    if (length == 0 || length < -1) return;
    if (length > 0) t = t.substr(0, static_cast<size_t>(length));
    contents_.append(t);
    state_ = kStateModified;
}

// The sign of chunk chooses the extent: positive reads one block and stops, negative or 0 reads to
// the end. With -1024, a file of 2500 bytes arrives as 1024, 1024 and 452.
int TypedFile::WholeFileRead(int32_t chunk, bool append) {
    if (!append) contents_.clear();
    std::unique_ptr<Stream> in = FileOpen(path_, "r");
    if (!in) return kBadName;
    // Widening before the negation keeps the lowest 32-bit value from overflowing.
    const size_t block = chunk == 0 ? 1024 : static_cast<size_t>(chunk < 0 ? -static_cast<int64_t>(chunk) : chunk);
    std::vector<char> buf(block);
    bool failed = false;
    for (;;) {
        size_t got = in->read(buf.data(), block);
        contents_.append(buf.data(), got);
        if (got < block) {
            // A short block ends the file only when no read error made it short.
            failed = in->error();
            break;
        }
        if (chunk > 0) break;
    }
    in->close();
    state_ = kStateModified;
    if (failed) return 8;
    if (blankCarriageReturns_) std::replace(contents_.begin(), contents_.end(), '\r', ' ');
    return kFileOk;
}

int TypedFile::WholeFileWrite() {
    // A fresh file beside the target, made new so that no other file of
    // that name is written through; renamed over the target once whole.
    std::string temp;
    std::unique_ptr<plat::File> fresh = plat::create_fresh_beside(path_, temp);
    if (!fresh) return kBadName;
    Stream out(std::move(fresh), true);
    bool ok = out.write(std::string_view(contents_));
    // close stands first so that it runs even after a failed write. Its own failure counts too,
    // since buffered text may reach the disk only then; the rename needs both to succeed.
    ok = out.close() && ok;
    ok = ok && plat::rename_file(temp, path_);
    if (!ok) {
        plat::remove_file(temp);
        return 9;
    }
    return kFileOk;
}

int TypedFile::Load(const std::string* path, int32_t mode, int32_t access) {
    error_ = 0;
    if (path && !SetName(*path)) {
        error_ = kBadName;
        return error_;
    }
    if (NotAFile(path_) != 0) {
        error_ = 7;
    } else if (state_ == kStateNew) {
        // Mode and access are taken only while the file is new, and 0 keeps the present one.
        if ((mode != 0 && !SetMode(mode)) || (access != 0 && !SetAccess(access))) error_ = 22;
    }
    if (error_ == 0) {
        if (access_ == kByName) {
            if (CheckByName()) state_ = kStateClean;
            else error_ = 10;
        } else {
            if (ReadContents()) state_ = kStateClean;
            else error_ = 8;
        }
    }
    return error_;
}

int TypedFile::SaveCheck() {
    error_ = 0;
    if (state_ != kStateClean && state_ != kStateModified) return 0;
    if (access_ == kByName) {
        if (state_ == kStateModified) error_ = 23;
        else if (NotAFile(path_) != 0) error_ = kBadName;
    }
    return error_;
}

int TypedFile::Save() {
    // Nothing modified means nothing to write: the result is then 0 and the disk is untouched.
    if (SaveCheck() != 0 || access_ == kByName || state_ != kStateModified) return error_;
    if (WriteContents()) state_ = kStateClean;
    else error_ = 9;
    return error_;
}

// Unlike Save, this writes a clean file too. The current path is refused with 16, as is one that
// is too long.
int TypedFile::SaveAs(const std::string& path, int32_t mode) {
    error_ = 0;
    if (path.size() > kMaxPath) {
        error_ = 16;
        return error_;
    }
    const int32_t old_mode = mode_;
    const std::string old_path = path_;
    if (SaveCheck() != 0) return error_;
    if (path == path_) {
        error_ = 16;
        return error_;
    }
    if (access_ == kByName) {
        if (mode != mode_) {
            error_ = 22;
            return error_;
        }
        int err = FileCopy(path_, path);
        if (err != 0) {
            error_ = err;
            return error_;
        }
        path_ = path;
        mode_ = mode;
        state_ = kStateClean;
        return error_;
    }
    // The new path must be in place before WriteContents, which writes to path_. On failure the
    // old path and mode come back, so the object still describes its former file.
    path_ = path;
    mode_ = mode;
    if (WriteContents()) {
        state_ = kStateClean;
    } else {
        path_ = old_path;
        mode_ = old_mode;
        error_ = 9;
    }
    return error_;
}

// ------------------------------------------------------------ item files

ItemTextFile::ItemTextFile(const std::string* path, int32_t mode, int32_t access, TextItem* item)
    : TypedFile(path, mode, access), item_(item) {
    // A carriage return before a line feed is read as a blank, so the item's reader does not meet
    // one.
    blankCarriageReturns_ = 1;
}

int ItemTextFile::ReadContents() {
    if (WholeFileRead(-1024, false) != 0) return 0;
    return item_->Read(Contents().c_str(), nullptr) == 0 ? 1 : 0;
}

int ItemTextFile::WriteContents() {
    std::string text = item_->Write();
    SetContents(text.c_str(), -1, false);
    return WholeFileWrite() == 0 ? 1 : 0;
}

void LevelFile::Assign(const LevelList& other) {
    levels.Assign(other);
    MarkModified();
}

void EntryPointFile::Assign(const EntryPointList& other) {
    points.Assign(other);
    MarkModified();
}

void ZoneFile::Assign(const MachiningZone& other) {
    zone = other;
    MarkModified();
}

// -------------------------------------------------------- parameter file

int ParameterFile::ReadContents() {
    std::string name = GetName();
    // The name is padded with blanks to a fixed room, the form the parameter services take.
    name.resize(std::max(name.size(), kPathRoom), ' ');
    const int32_t width = table.width;
    std::vector<char> area(static_cast<size_t>(kParCount * width), ' ');
    // Parameters count from 1 and slot 0 of the tables is skipped, hence the + 1. Texts lie side
    // by side in one area: with a width of 80, text 3 would start at 160.
    read_par_named(ctext(name), table.reals.data() + 1, ftext_array{area.data(), width});
    // The first real doubles as the status: 0 after the call means the read failed, and the texts
    // are left alone.
    if (table.reals[1] == 0.0f) return 0;
    for (int32_t k = 1; k < table.count; ++k) {
        ctext t(area.data() + static_cast<size_t>((k - 1) * width), width);
        table.texts[static_cast<size_t>(k)] = t.str();
    }
    return 1;
}

int ParameterFile::WriteContents() {
    const int32_t width = table.width;
    std::vector<char> area(static_cast<size_t>(kParCount * width), ' ');
    ftext_array texts{area.data(), width};
    for (int32_t k = 1; k < table.count; ++k) {
        // A text without a value leaves its slot blank.
        if (const auto& t = table.texts[static_cast<size_t>(k)]) texts[k - 1].assign(*t);
    }
    const float factor = units == 1 ? 1.0f : units == 2 ? 25.4f : 1e20f;
    // Units 2 with scale 1 store 1/25.4, about 0.03937; units 1 with scale 2 store 0.5. The scale
    // must not be 0. After the write this same slot is tested for failure.
    table.reals[1] = 1.0f / factor / scale;
    std::string name = GetName();
    name.resize(std::max(name.size(), kPathRoom), ' ');
    write_par_named(ctext(name), table.reals.data() + 1, texts);
    return table.reals[1] != 0.0f ? 1 : 0;
}

int ParameterFile::FillToolpath(Toolpath& tp, ExtraRecord* extra, int32_t* number) {
    SplitPathRecord parts;
    parts.path = GetName();
    SplitPath(parts);
    return MapParameters(table, kTableToToolpath, tp, extra, &parts.directory, number);
}

void ParameterFile::FillFromToolpath(Toolpath& tp, const ExtraRecord* extra, int32_t number, int32_t units_code,
                                     float scale_value, const std::string* directory) {
    // MapParameters serves both directions with one signature, hence the cast. It gets the address
    // of the local number, so the caller's stays as it was.
    MapParameters(table, kToolpathToTable, tp, const_cast<ExtraRecord*>(extra), directory, &number);
    MarkModified();
    units = units_code;
    scale = scale_value;
}

}  // namespace mvx::tpvars
