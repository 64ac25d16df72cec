// The Global section of the IGES input and what it gives the rest of the
// translator: the identification texts, the sending system, its
// preprocessor version, the model scale and the unit factor. Reading it
// also sets the delimiters the parameter reader stops at.
#pragma once

#include <array>
#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

// The Global texts that are kept, by their slot in IgGlobalValues::global.
enum IgGlobal : int32_t { kGProduct, kGFileName, kGSystem, kGVersion, kGReceiver, kGAuthor, kGOrganisation, kGCount };

// The sending systems told apart (0: any other). Several conversions
// follow a system's own way of writing an entity.
enum IgSender : int32_t {
    kSendOther = 0,
    kSendUnigraphics = 1,
    kSendProEngineer = 2,
    kSendCamax = 3,
    kSendCalma = 4,
    kSendVisi = 5,
    kSendSolution = 7,
    kSendIncad = 8,
    kSendComputervision = 9,
    kSendIdeas = 10,
    kSendMastercam = 11,
    kSendDuct = 12,
    kSendCimatron = 13,
    kSendAlias = 14,
};

struct IgGlobalValues {
    std::array<fchar<80>, kGCount> global;
    int32_t sending_code = kSendOther;
    int32_t ppver = 0;
    float scale = 1.0f;
    int32_t unit_flag = 0;
    float unit_factor = 1.0f;
};

IgGlobalValues& igglobal();
void reset_igglobal();

// Reads the Global section of the open input: the delimiters first (into
// the file state the parameter reader uses), then the values kept here.
void ig_read_global_section();
// A string parameter; an empty one becomes catalogue text 116.
void ig_read_string_param(ftext text);
void ig_detect_sending_system(ctext product, ctext system, int32_t& code);
void ig_read_ppver(ctext version, const int32_t& code, int32_t& number);
// The factor from the file's unit to millimetres (1 for an unknown flag).
bool ig_unit_factor(const int32_t& flag, float& factor);

}  // namespace mvx
