// Typed files: objects that stand for one file of a tool path, held by
// name or by contents, with their state and the code of their last
// failure. Error codes: 0 success; 5 path too long, or a file saved by
// name missing; 7 the file to load is missing or not a regular file;
// 8 reading failed; 9 writing failed; 10 check by name failed; 16 SaveAs
// to a path too long or equal to the current one; 22 mode or access
// refused; 23 a file held by name saved while modified.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tpvars/odptabs.hpp"
#include "tpvars/unitsscl.hpp"

namespace mvx::tpvars {

enum TypedFileState : int32_t { kStateNew = 1, kStateClean = 2, kStateModified = 3 };
enum TypedFileAccess : int32_t { kByName = 1, kByContents = 2 };

class TypedFile {
public:
    // A null path leaves the name empty; 0 keeps the default mode (2) and
    // access (by name).
    TypedFile(const std::string* path, int32_t mode, int32_t access);
    TypedFile(const TypedFile&) = delete;
    TypedFile& operator=(const TypedFile&) = delete;
    virtual ~TypedFile() = default;

    virtual int Load(const std::string* path, int32_t mode, int32_t access);
    virtual int Save();
    virtual int SaveAs(const std::string& path, int32_t mode);
    // 0 when the path is longer than 610 characters (unchanged), else 1.
    virtual int SetName(const std::string& path);
    virtual const std::string& GetName() const { return path_; }
    virtual int SetMode(int32_t mode);
    virtual int32_t GetMode() const { return mode_; }
    virtual int SetAccess(int32_t access);
    virtual int32_t GetAccess() const { return access_; }
    virtual int GetError() const { return error_; }
    virtual int32_t GetState() const { return state_; }
    // 1 on success, 0 on failure.
    virtual int CheckByName() { return 1; }
    virtual int ReadContents() { return WholeFileRead(readChunk_, false) == 0 ? 1 : 0; }
    virtual int WriteContents() { return WholeFileWrite() == 0 ? 1 : 0; }

    // Without append the contents are emptied first; `length` -1 takes the
    // whole text, 0 or less nothing. The state becomes modified.
    void SetContents(const char* text, int32_t length, bool append);
    const std::string& Contents() const { return contents_; }
    // In the layer's text mode: 0, 5 (cannot open), 8 (read error).
    // A negative chunk reads the whole file, a positive one one block.
    int WholeFileRead(int32_t chunk, bool append);
    // 0, 5 (cannot create), 9 (not all written, or the close failed). The
    // file is written under a fresh name beside the path and renamed over
    // it once complete.
    int WholeFileWrite();

    int32_t readChunk_ = -1024;
    int32_t blankCarriageReturns_ = 0;

protected:
    void MarkModified() { state_ = kStateModified; }

private:
    // 0 when the file may be saved (or there is nothing to save).
    int SaveCheck();

    std::string contents_;
    std::string path_;
    int32_t error_ = 0;
    int32_t state_ = kStateNew;
    int32_t mode_ = 2;
    int32_t access_ = kByName;
};

class RawTextFile : public TypedFile {
public:
    using TypedFile::TypedFile;
};

// A file whose contents are the text of one item. Carriage returns left
// after reading become blanks; the item must read the whole text. A file
// whose item is one of its own members names it in its constructor's
// body: before then the member is not built, and a pointer to one of its
// bases cannot be taken from it.
class ItemTextFile : public TypedFile {
public:
    ItemTextFile(const std::string* path, int32_t mode, int32_t access, TextItem* item);
    int CheckByName() override { return 0; }
    int ReadContents() override;
    int WriteContents() override;

protected:
    TextItem* item_;
};

class LevelFile : public ItemTextFile {
public:
    LevelFile(const std::string* path, int32_t mode, int32_t access) : ItemTextFile(path, mode, access, nullptr) {
        item_ = &levels;
    }
    void Assign(const LevelList& other);
    LevelList levels;
};

class EntryPointFile : public ItemTextFile {
public:
    EntryPointFile(const std::string* path, int32_t mode, int32_t access) : ItemTextFile(path, mode, access, nullptr) {
        item_ = &points;
    }
    void Assign(const EntryPointList& other);
    EntryPointList points;
};

class ZoneFile : public ItemTextFile {
public:
    ZoneFile(const std::string* path, int32_t mode, int32_t access) : ItemTextFile(path, mode, access, nullptr) {
        item_ = &zone;
    }
    void Assign(const MachiningZone& other);
    MachiningZone zone;
};

// The parameter file (.par), read and written through the work zone's
// parameter reader and writer. On writing, parameter 1 holds
// 1 / (unit factor x scale): the factor is 1.0 for millimetres, 25.4 for
// inches, 1e20 for any other code.
class ParameterFile : public TypedFile {
public:
    using TypedFile::TypedFile;
    int CheckByName() override { return 1; }
    int ReadContents() override;
    int WriteContents() override;

    // The table into the tool path (curve names completed against the
    // file's directory); 0, or 1 when a parameter does not read as its
    // field's value (the tool path is then unchanged).
    int FillToolpath(Toolpath& tp, ExtraRecord* extra, int32_t* number);
    void FillFromToolpath(Toolpath& tp, const ExtraRecord* extra, int32_t number, int32_t units, float scale,
                          const std::string* directory);

    ParameterTable table;
    int32_t units = 1;
    float scale = 1.0f;
};

}  // namespace mvx::tpvars
