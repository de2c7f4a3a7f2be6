#pragma once

// The input language of the public-interface fuzzer: settings and a sequence of calls, each
// value chosen by a tag byte so that the interesting values (zero, negative, the extremes, the
// usual rates, times next to the previous frame) are one mutation away. Decoding and encoding
// sit side by side so that the seed corpus is written in the same language.

#include <cstdint>

#include "bk_trans_video_framerate.h"
#include "fuzz/fuzz_support.h"

namespace frc::fuzz {

// The first byte of a script.
enum RunFlags : std::uint8_t {
    kNoCallbacks = 1,  // FRCOutVideoNew gets no callbacks record
    kShortMemory = 2,  // a u16 follows: one allocation of the instance under test fails
};

// Calls, chosen by a byte modulo kOpCount.
enum class Op : std::uint8_t {
    kPutFrame,  // size choice, start, stop, time mode, stream script
    kUpdate,    // 0 then a settings block, or 1 + field index then an int32 choice
    kInit,      // stream 0, 1 or (2) none
    kDone,      // int32 abort
    kNullPut,   // which pointer is null: 0 instance, 1 data, 2 times, 3 both
    kRecreate,  // FRCOutVideoFree, then FRCOutVideoNew with a settings block
};
inline constexpr std::uint8_t kOpCount = 6;

// int32 choices: a byte below kTagU16 is the value itself.
enum Int32Tag : std::uint8_t {
    kTagU16 = 0xF0,  // a u16 follows
    kTagNegU16,      // minus a u16
    kTagRaw,         // an int32 follows
    kTagMin,         // INT32_MIN
    kTagMax,         // INT32_MAX
    kTagMinusOne,
    kTagPow2,  // kTagPow2 + k: 2^(8 + k), for k from 0 to 9
};

inline std::int32_t decode_int32(FuzzInput& in) {
    const std::uint8_t tag = in.byte();
    switch (tag) {
        case kTagU16:
            return in.take<std::uint16_t>();
        case kTagNegU16:
            return -static_cast<std::int32_t>(in.take<std::uint16_t>());
        case kTagRaw:
            return in.take<std::int32_t>();
        case kTagMin:
            return INT32_MIN;
        case kTagMax:
            return INT32_MAX;
        case kTagMinusOne:
            return -1;
        default:
            if (tag >= kTagPow2) return std::int32_t{1} << (8 + tag - kTagPow2);
            return tag;
    }
}

inline void encode_int32(FuzzOutput& out, std::int32_t value) {
    if (value >= 0 && value < kTagU16) {
        out.byte(static_cast<std::uint8_t>(value));
    } else if (value >= 0 && value <= 0xFFFF) {
        out.byte(kTagU16);
        out.put(static_cast<std::uint16_t>(value));
    } else {
        out.byte(kTagRaw);
        out.put(value);
    }
}

// Rate pairs hosts use; a byte below the count picks one, any other byte is followed by two
// int32 choices.
struct Rate {
    std::int32_t num;
    std::int32_t den;
};
inline constexpr Rate kCommonRates[] = {
    {25, 1}, {30000, 1001}, {24000, 1001}, {50, 1},  {60000, 1001}, {24, 1},       {30, 1},
    {60, 2}, {60, 1},       {1, 1},        {120, 1}, {15, 1},       {10000000, 1}, {1, 10000000},
};
inline constexpr std::uint8_t kCommonRateCount = sizeof kCommonRates / sizeof kCommonRates[0];
inline constexpr std::uint8_t kExplicitRate = 0xFF;

inline Rate decode_rate(FuzzInput& in) {
    const std::uint8_t pick = in.byte();
    if (pick < kCommonRateCount) return kCommonRates[pick];
    const std::int32_t num = decode_int32(in);
    return {num, decode_int32(in)};
}

inline void encode_rate(FuzzOutput& out, Rate rate) {
    for (std::uint8_t i = 0; i < kCommonRateCount; ++i) {
        if (kCommonRates[i].num == rate.num && kCommonRates[i].den == rate.den) {
            out.byte(i);
            return;
        }
    }
    out.byte(kExplicitRate);
    encode_int32(out, rate.num);
    encode_int32(out, rate.den);
}

// Flag bits of a settings block. kOddTrue sets every chosen flag to INT32_MIN instead of 1: a
// flag is any nonzero value.
enum SettingsFlags : std::uint8_t {
    kProgressive = 1,
    kWholeFrames = 2,
    kBottomFieldFirst = 4,
    kFieldDoubling = 8,
    kKeepFieldParity = 16,
    kInBottomUp = 32,
    kOutBottomUp = 64,
    kOddTrue = 128,
};

// A code byte below the table's row count picks a row; kRawCode is followed by a u32.
inline constexpr std::uint8_t kRawCode = 0xFF;

// `row_code` maps a row number to its code; it is the table's, passed in so that this header
// needs nothing of the library.
template <class RowCode>
frc_v_settings decode_settings(FuzzInput& in, RowCode row_code, std::uint32_t rows) {
    frc_v_settings s{};
    const std::uint8_t code = in.byte();
    s.fourcc = code < rows ? row_code(code) : in.take<std::uint32_t>();
    s.width = decode_int32(in);
    s.height = decode_int32(in);
    s.in_stride = decode_int32(in);
    s.out_stride = decode_int32(in);
    const Rate input = decode_rate(in);
    const Rate output = decode_rate(in);
    s.in_rate_num = input.num;
    s.in_rate_den = input.den;
    s.out_rate_num = output.num;
    s.out_rate_den = output.den;
    const std::uint8_t flags = in.byte();
    const std::int32_t set = (flags & kOddTrue) != 0 ? INT32_MIN : 1;
    const auto flag = [&](std::uint8_t bit) { return (flags & bit) != 0 ? set : 0; };
    s.progressive_input = flag(kProgressive);
    s.whole_frames = flag(kWholeFrames);
    s.bottom_field_first = flag(kBottomFieldFirst);
    s.field_doubling = flag(kFieldDoubling);
    s.keep_field_parity = flag(kKeepFieldParity);
    s.in_bottom_up = flag(kInBottomUp);
    s.out_bottom_up = flag(kOutBottomUp);
    return s;
}

// `row_of` answers the row number of a code, or rows when it is not in the table.
template <class RowOf>
void encode_settings(FuzzOutput& out, const frc_v_settings& s, RowOf row_of, std::uint32_t rows) {
    const std::uint32_t row = row_of(s.fourcc);
    if (row < rows && row < kRawCode) {
        out.byte(static_cast<std::uint8_t>(row));
    } else {
        out.byte(kRawCode);
        out.put(s.fourcc);
    }
    encode_int32(out, s.width);
    encode_int32(out, s.height);
    encode_int32(out, s.in_stride);
    encode_int32(out, s.out_stride);
    encode_rate(out, {s.in_rate_num, s.in_rate_den});
    encode_rate(out, {s.out_rate_num, s.out_rate_den});
    std::uint8_t flags = 0;
    if (s.progressive_input) flags |= kProgressive;
    if (s.whole_frames) flags |= kWholeFrames;
    if (s.bottom_field_first) flags |= kBottomFieldFirst;
    if (s.field_doubling) flags |= kFieldDoubling;
    if (s.keep_field_parity) flags |= kKeepFieldParity;
    if (s.in_bottom_up) flags |= kInBottomUp;
    if (s.out_bottom_up) flags |= kOutBottomUp;
    out.byte(flags);
}

// The int32 fields of frc_v_settings in their order, for kUpdate's single-field changes.
inline constexpr std::uint8_t kSettingsFieldCount = 16;

// The byte count given with a frame, relative to one input picture.
enum class SizeChoice : std::uint8_t {
    kExact,    // one picture
    kLonger,   // plus a u8
    kShorter,  // less 1 + a u8
    kZero,
    kMinimum,  // INT32_MIN
    kRaw,      // an int32 follows; beyond 4096 bytes over a picture it wraps into that range
};
inline constexpr std::uint8_t kSizeChoiceCount = 6;

// Times, each chosen relative to an anchor: the previous frame's stop for a start, the start
// for a stop. `nominal` is one input frame at the settings' input rate.
enum class TimeChoice : std::uint8_t {
    kAnchor,       // for a stop: the start plus one nominal frame
    kAhead,        // plus a u16
    kBehind,       // less a u16
    kJumpAhead,    // plus 16 times a u32
    kJumpBack,     // less 16 times a u32
    kRaw,          // an int64 follows
    kNearMaximum,  // 2^62 - 1 - a u16: just inside the range hosts may use
    kNearMinimum,  // -2^62 + 1 + a u16
    kOutside,      // 2^62, the first time refused
    kZero,
    kFrames,  // plus an int8 count of nominal frames
};
inline constexpr std::uint8_t kTimeChoiceCount = 11;
inline constexpr std::int64_t kHostTimeLimit = std::int64_t{1} << 62;

// Wrapping arithmetic: the fuzzer itself must not overflow while it builds odd times.
inline std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

inline std::int64_t decode_time(FuzzInput& in, std::int64_t anchor, std::int64_t nominal,
                                bool is_stop) {
    const std::uint8_t tag = in.byte();
    switch (static_cast<TimeChoice>(tag % kTimeChoiceCount)) {
        case TimeChoice::kAnchor:
            return is_stop ? wrap_add(anchor, nominal) : anchor;
        case TimeChoice::kAhead:
            return wrap_add(anchor, in.take<std::uint16_t>());
        case TimeChoice::kBehind:
            return wrap_add(anchor, -std::int64_t{in.take<std::uint16_t>()});
        case TimeChoice::kJumpAhead:
            return wrap_add(anchor, 16 * std::int64_t{in.take<std::uint32_t>()});
        case TimeChoice::kJumpBack:
            return wrap_add(anchor, -16 * std::int64_t{in.take<std::uint32_t>()});
        case TimeChoice::kRaw:
            return in.take<std::int64_t>();
        case TimeChoice::kNearMaximum:
            return kHostTimeLimit - 1 - in.take<std::uint16_t>();
        case TimeChoice::kNearMinimum:
            return -kHostTimeLimit + 1 + in.take<std::uint16_t>();
        case TimeChoice::kOutside:
            return kHostTimeLimit;
        case TimeChoice::kZero:
            return 0;
        case TimeChoice::kFrames:
            return wrap_add(anchor, nominal * in.take<std::int8_t>());
    }
    return anchor;
}

// A time choice with the value that follows its tag, for writing seeds.
struct TimeArg {
    TimeChoice choice;
    std::int64_t value = 0;
};

inline void encode_time(FuzzOutput& out, TimeArg t) {
    out.byte(static_cast<std::uint8_t>(t.choice));
    switch (t.choice) {
        case TimeChoice::kAhead:
        case TimeChoice::kBehind:
        case TimeChoice::kNearMaximum:
        case TimeChoice::kNearMinimum:
            out.put(static_cast<std::uint16_t>(t.value));
            break;
        case TimeChoice::kJumpAhead:
        case TimeChoice::kJumpBack:
            out.put(static_cast<std::uint32_t>(t.value));
            break;
        case TimeChoice::kRaw:
            out.put(t.value);
            break;
        case TimeChoice::kFrames:
            out.put(static_cast<std::int8_t>(t.value));
            break;
        default:
            break;
    }
}

// The host's stream during one call: request k (from 0) is refused when bit k of the mask is
// set, and every request from the limit on is refused, so that no call can demand unbounded
// output.
struct StreamScript {
    std::uint8_t refuse_mask;
    std::uint8_t limit;  // 8 + limit % 57 requests at most are accepted
};
inline constexpr std::uint32_t kMaskedRequests = 8;
inline std::uint32_t request_limit(const StreamScript& s) {
    return kMaskedRequests + s.limit % 57;
}

// A time mode byte below kRawMode is taken modulo 3; from kRawMode on, an int32 follows.
inline constexpr std::uint8_t kRawMode = 0xF0;

}  // namespace frc::fuzz
