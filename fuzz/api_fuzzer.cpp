// The whole public interface driven as a host would drive it, from raw bytes.
//
// A script (fuzz/api_script.h) gives the settings and a sequence of calls. Every input block
// holds exactly `size` bytes and every output buffer exactly the requested size, each its own
// heap block, so that the sanitizers see one byte outside. The stream checks the delivery
// order of every output frame, that it is called only from inside FRCOutVideoPutFrame and only
// when attached, and it refuses buffers as the script says and always after a bounded number
// per call. The library's decisions on bad settings, frames and times are checked as they are
// made, against a plain computation here.
//
// A second instance, the shadow, receives the same calls except those that the instance under
// test refused without touching the stream: when the two deliver anything different, a refused
// call changed something. Scripts with kShortMemory make one allocation of the instance under
// test fail; from then on only the memory checks and the delivery order apply.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bk_trans_video_framerate.h"
#include "engines/picture_desc.h"
#include "fuzz/api_script.h"
#include "fuzz/fuzz_support.h"
#include "picture/fourcc_info.h"
#include "picture/picture_layout.h"

namespace {

// Allocation failure for the instance under test. Armed only around its calls into the
// library, and disarmed again inside the stream and the message functions, so that neither the
// fuzzer nor the shadow ever sees a failure.
struct ShortMemory {
    bool armed = false;
    int before_failure = -1;  // allocations that still succeed; negative: all
    bool happened = false;
};
ShortMemory short_memory;

bool allocation_fails() {
    if (!short_memory.armed || short_memory.before_failure < 0) return false;
    if (short_memory.before_failure-- > 0) return false;
    short_memory.happened = true;
    return true;
}

// Keeps allocations inside one scope out of the failure countdown.
class Disarmed {
  public:
    Disarmed() : was_(short_memory.armed) { short_memory.armed = false; }
    ~Disarmed() { short_memory.armed = was_; }
    Disarmed(const Disarmed&) = delete;
    Disarmed& operator=(const Disarmed&) = delete;

  private:
    bool was_;
};

class Armed {
  public:
    explicit Armed(bool arm) : was_(short_memory.armed) { short_memory.armed = arm; }
    ~Armed() { short_memory.armed = was_; }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;

  private:
    bool was_;
};

}  // namespace

// Every form of operator new, so that the library's allocations can be made to fail whichever
// form it uses; the throwing forms throw as they would when memory is short.
void* operator new(std::size_t size) {
    if (allocation_fails()) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (allocation_fails()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace frc::fuzz {
namespace {

// Pictures above this size are not made: they would only repeat the same work more slowly.
constexpr std::uint32_t kMaxPicture = 1u << 18;
constexpr std::uint8_t kUntouched = 0xA5;
constexpr double kTicks = 1e7;
constexpr double kInt32Limit = 2147483648.0;

// With FRC_FUZZ_TRACE set, every call is printed: for reading a finding.
bool tracing() {
    static const bool on = std::getenv("FRC_FUZZ_TRACE") != nullptr;
    return on;
}

void trace_settings(const char* what, const frc_v_settings& s) {
    if (!tracing()) return;
    std::fprintf(stderr,
                 "%s: code %08x %dx%d strides %d %d rates %d/%d %d/%d flags p%d w%d b%d fd%d k%d "
                 "up %d %d\n",
                 what, s.fourcc, s.width, s.height, s.in_stride, s.out_stride, s.in_rate_num,
                 s.in_rate_den, s.out_rate_num, s.out_rate_den, s.progressive_input, s.whole_frames,
                 s.bottom_field_first, s.field_doubling, s.keep_field_parity, s.in_bottom_up,
                 s.out_bottom_up);
}

// ---- What the library decided to accept, computed plainly ----

bool layout_ok(const frc_v_settings& s, std::int32_t stride) {
    PictureLayout layout;
    return get_picture_layout(&layout, static_cast<std::uint32_t>(s.width),
                              static_cast<std::uint32_t>(s.height), s.fourcc, stride) == 0;
}

// A stride must be positive and pass the layout rules as a width.
bool stride_ok(const frc_v_settings& s, std::int32_t stride) {
    PictureLayout layout;
    return stride > 0 &&
           get_picture_layout(&layout, static_cast<std::uint32_t>(stride),
                              static_cast<std::uint32_t>(s.height), s.fourcc, stride) == 0;
}

bool conversion_rate_ok(std::int32_t num, std::int32_t den) {
    if (num <= 0 || den <= 0) return false;
    const double coverage = static_cast<double>(den) / num * kTicks + 0.5;
    const double clock = static_cast<double>(den) * kTicks / num + 0.5;
    return coverage >= 1.0 && coverage < kInt32Limit && clock >= 1.0 && clock < kInt32Limit;
}

bool field_doubling_rate_ok(std::int32_t num, std::int32_t den) {
    if (num <= 0 || den <= 0 || num > INT32_MAX / 2) return false;
    const auto half =
        static_cast<std::int64_t>(static_cast<double>(den) * kTicks / (2.0 * num) + 0.5);
    return half >= 1 && 2 * half < static_cast<std::int64_t>(kInt32Limit);
}

// The message FRCOutVideoNew must give for these settings, or null when they are usable.
const char* settings_problem(const frc_v_settings& s, bool field_doubling) {
    if (!layout_ok(s, s.in_stride) || !layout_ok(s, s.out_stride)) return "Incorrect FOURCC.";
    if (!stride_ok(s, s.in_stride) || !stride_ok(s, s.out_stride)) return "Incorrect stride.";
    const bool rates = field_doubling ? field_doubling_rate_ok(s.in_rate_num, s.in_rate_den)
                                      : conversion_rate_ok(s.in_rate_num, s.in_rate_den) &&
                                            conversion_rate_ok(s.out_rate_num, s.out_rate_den);
    return rates ? nullptr : "Incorrect frame rate.";
}

PictureDesc input_of(const frc_v_settings& s) {
    return {s.width, s.height, s.in_stride, s.fourcc, s.in_bottom_up != 0};
}
PictureDesc output_of(const frc_v_settings& s) {
    return {s.width, s.height, s.out_stride, s.fourcc, s.out_bottom_up != 0};
}

bool too_large(const frc_v_settings& s) {
    return picture_size(input_of(s)) > kMaxPicture || picture_size(output_of(s)) > kMaxPicture;
}

// The times of a frame that its mode makes the engine read must lie strictly inside 2^62.
bool times_in_range(const frc_frame_times& t) {
    const auto inside = [](std::int64_t v) { return v > -kHostTimeLimit && v < kHostTimeLimit; };
    if (t.time_mode == FRC_TIME_MODE_NONE) return true;
    if (t.time_mode == FRC_TIME_MODE_START) return inside(t.start);
    return inside(t.start) && inside(t.stop);
}

// ---- Messages ----

// The messages of one creation. The instance keeps the callbacks, so the log outlives it and
// tells a message sent by any other call.
struct MessageLog {
    std::vector<std::string> errors;
    std::vector<std::string> infos;
    bool inside_new = false;
};

void record_error(void* context, const char* format, ...) {
    const Disarmed disarmed;
    auto* log = static_cast<MessageLog*>(context);
    check(log->inside_new, "a message outside FRCOutVideoNew");
    log->errors.emplace_back(format);
}
void record_info(void* context, const char* format, ...) {
    const Disarmed disarmed;
    auto* log = static_cast<MessageLog*>(context);
    check(log->inside_new, "a message outside FRCOutVideoNew");
    log->infos.emplace_back(format);
}
void forbidden_extra(void*, const char*, ...) {
    fail("print_extra was called");
}

// ---- The host: an instance, its two streams and what they saw ----

struct Event {
    enum Kind : std::uint8_t { kGet, kRefused, kCommit, kTimes, kEnd } kind;
    int stream;
    std::uint32_t size;
    std::int64_t start;
    std::int64_t stop;
    std::uint64_t hash;
    bool operator==(const Event&) const = default;
};

std::uint64_t hash_bytes(const std::uint8_t* p, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

struct Host;

struct FuzzStream {
    frc_out_stream record;  // first, so that the record's address leads back here
    Host* host;
    int id;
};

struct Host {
    explicit Host(bool under_test) : under_test(under_test) {
        for (int i = 0; i < 2; ++i) {
            streams[i].record = {};
            streams[i].record.get_buffer = &get_buffer;
            streams[i].record.commit_buffer = &commit_buffer;
            streams[i].record.send_info = &send_info;
            streams[i].host = this;
            streams[i].id = i;
        }
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host() { free_instance(); }

    void free_instance() {
        {
            const Armed armed(under_test);
            FRCOutVideoFree(instance);
        }
        instance = nullptr;
        attached = -1;
    }

    static Host& of(frc_out_stream* stream, int* id) {
        auto* s = reinterpret_cast<FuzzStream*>(stream);
        *id = s->id;
        return *s->host;
    }
    void called_from(int id) {
        check(inside_put_frame, "the stream was called outside FRCOutVideoPutFrame");
        check(id == attached, "a stream was called that is not attached");
    }

    static void* FRC_CALL get_buffer(frc_out_stream* stream, std::uint32_t size) {
        const Disarmed disarmed;
        int id;
        Host& h = of(stream, &id);
        h.called_from(id);
        check(h.expect == Expect::kBuffer, "get_buffer before the last frame was finished");
        if (tracing() && h.under_test) {
            std::fprintf(stderr, "  get_buffer %u (expected %u)\n", size, h.output_size);
        }
        if (h.sizes_known) check(size == h.output_size, "get_buffer of another size");
        const std::uint32_t request = h.requests++;
        const bool refused = request >= request_limit(h.script) ||
                             (request < kMaskedRequests && (h.script.refuse_mask >> request) & 1);
        if (refused) {
            h.events.push_back({Event::kRefused, id, size, 0, 0, 0});
            ++h.refusals;
            return nullptr;
        }
        h.events.push_back({Event::kGet, id, size, 0, 0, 0});
        h.pending.reset(new std::uint8_t[size]);
        std::memset(h.pending.get(), kUntouched, size);
        h.pending_size = size;
        h.expect = Expect::kCommit;
        return h.pending.get();
    }

    static std::int32_t FRC_CALL commit_buffer(frc_out_stream* stream, std::uint32_t size) {
        const Disarmed disarmed;
        int id;
        Host& h = of(stream, &id);
        h.called_from(id);
        check(h.expect == Expect::kCommit, "commit_buffer without a buffer");
        check(size == h.pending_size, "commit_buffer of another size than requested");
        h.events.push_back(
            {Event::kCommit, id, size, 0, 0, hash_bytes(h.pending.get(), h.pending_size)});
        h.pending.reset();
        h.expect = Expect::kTimes;
        return 0;
    }

    static std::int32_t FRC_CALL send_info(frc_out_stream* stream, std::int64_t offset,
                                           std::uint32_t id_code, void* data, std::uint32_t size) {
        const Disarmed disarmed;
        int id;
        Host& h = of(stream, &id);
        h.called_from(id);
        check(offset == 0, "send_info with a nonzero offset");
        check(data != nullptr, "send_info without data");
        if (id_code == FRC_INFO_SAMPLE_TIMES) {
            check(h.expect == Expect::kTimes, "sample times without a committed frame");
            check(size == sizeof(frc_frame_times), "sample times of another size");
            frc_frame_times times;
            std::memcpy(&times, data, sizeof times);
            check(times.time_mode == 0 && times.padding == 0, "sample times with trailing bytes");
            h.events.push_back({Event::kTimes, id, size, times.start, times.stop, 0});
            h.expect = Expect::kEnd;
        } else if (id_code == FRC_INFO_FRAME_END) {
            check(h.expect == Expect::kEnd, "frame end before the sample times");
            check(size == 0, "frame end with a size");
            h.events.push_back({Event::kEnd, id, 0, 0, 0, 0});
            h.expect = Expect::kBuffer;
        } else {
            fail("send_info with an unknown id");
        }
        return 0;
    }

    enum class Expect { kBuffer, kCommit, kTimes, kEnd };

    const bool under_test;
    frc_out_video* instance = nullptr;
    bool field_doubling = false;  // the engine kind, fixed at creation
    frc_v_settings settings{};    // the settings in force
    FuzzStream streams[2];
    int attached = -1;
    bool inside_put_frame = false;
    bool sizes_known = false;  // the output size is that of `settings`
    std::uint32_t input_size = 0;
    std::uint32_t output_size = 0;

    // The current call.
    StreamScript script{};
    std::uint32_t requests = 0;
    std::uint32_t refusals = 0;
    std::vector<Event> events;
    Expect expect = Expect::kBuffer;
    std::unique_ptr<std::uint8_t[]> pending;
    std::uint32_t pending_size = 0;
};

void adopt_settings(Host& h, const frc_v_settings& s) {
    h.settings = s;
    h.input_size = picture_size(input_of(s));
    h.output_size = picture_size(output_of(s));
    h.sizes_known = true;
}

// FRCOutVideoNew with the checks of its result and messages. `log` is null when the host gives
// no callbacks record.
void create(Host& h, const frc_v_settings& s, MessageLog* log) {
    frc_callbacks callbacks{};
    callbacks.context = log;
    callbacks.print_error = &record_error;
    callbacks.print_info = &record_info;
    callbacks.print_extra = &forbidden_extra;
    {
        const Armed armed(h.under_test);
        if (log != nullptr) log->inside_new = true;
        h.instance = FRCOutVideoNew(log != nullptr ? &callbacks : nullptr, &s);
        if (log != nullptr) log->inside_new = false;
    }
    h.attached = -1;
    h.field_doubling = s.field_doubling != 0;
    if (h.under_test) {
        trace_settings("new", s);
        if (tracing()) std::fprintf(stderr, "  -> %s\n", h.instance ? "instance" : "null");
    }
    if (h.instance != nullptr) adopt_settings(h, s);
    if (short_memory.happened) return;

    const char* problem = settings_problem(s, h.field_doubling);
    if (problem != nullptr) check(h.instance == nullptr, "FRCOutVideoNew took unusable settings");
    if (h.instance == nullptr) check(problem != nullptr, "FRCOutVideoNew refused usable settings");
    if (log == nullptr) return;
    if (h.instance == nullptr) {
        check(log->errors.size() == 1 && log->infos.empty(), "a refusal without one error");
        check(log->errors[0] == problem, "a refusal with the wrong message");
    } else {
        check(log->errors.empty() && log->infos.size() == 3, "a creation without three lines");
        check(log->infos[0] == "Creating %s Frame Rate Converter ..." &&
                  log->infos[1] == "  Version:  %s" && log->infos[2] == "  Platform: %s",
              "the creation lines are not the three formats");
    }
}

// One FRCOutVideoPutFrame on a host, with the stream script of the call. Returns the result.
std::int32_t put_frame(Host& h, const std::uint8_t* data, std::int32_t size, frc_frame_times* times,
                       const StreamScript& script) {
    h.script = script;
    h.requests = 0;
    h.refusals = 0;
    h.events.clear();
    h.inside_put_frame = true;
    std::int32_t result;
    {
        const Armed armed(h.under_test);
        result = FRCOutVideoPutFrame(h.instance, data, size, times);
    }
    h.inside_put_frame = false;
    check(result == 0 || result == 1, "FRCOutVideoPutFrame answered neither 0 nor 1");
    check(h.expect == Host::Expect::kBuffer || short_memory.happened,
          "FRCOutVideoPutFrame returned in the middle of a frame");
    if (h.expect != Host::Expect::kBuffer) {
        // After a failed allocation a frame may be left unfinished; the next starts afresh.
        h.pending.reset();
        h.expect = Host::Expect::kBuffer;
    }
    return result;
}
using Expect = Host::Expect;

// ---- The run ----

std::uint32_t row_code(std::uint32_t row) {
    return fourcc_table()[row].fourcc;
}

// Whether this build has the frame-rate conversion engine: without it only field doubling can
// be fuzzed, and every script asks for it.
bool conversion_engine_built() {
    static const bool built = [] {
        frc_v_settings s{};
        s.in_rate_num = s.out_rate_num = 25;
        s.in_rate_den = 1;
        s.out_rate_den = 2;
        s.width = s.height = s.in_stride = s.out_stride = 8;
        s.fourcc = row_code(0);
        frc_out_video* instance = FRCOutVideoNew(nullptr, &s);
        FRCOutVideoFree(instance);
        return instance != nullptr;
    }();
    return built;
}

frc_v_settings read_settings(FuzzInput& in) {
    frc_v_settings s =
        decode_settings(in, row_code, static_cast<std::uint32_t>(fourcc_table().size()));
    if (!conversion_engine_built()) s.field_doubling = 1;
    return s;
}

std::int64_t nominal_duration(const frc_v_settings& s) {
    if (s.in_rate_num <= 0 || s.in_rate_den <= 0) return 400000;
    const double d = static_cast<double>(s.in_rate_den) * kTicks / s.in_rate_num;
    return d < 1.0 ? 1 : d > 1e12 ? static_cast<std::int64_t>(1e12) : static_cast<std::int64_t>(d);
}

class Run {
  public:
    explicit Run(FuzzInput& in) : in_(in) {}

    void go() {
        const std::uint8_t flags = in_.byte();
        with_callbacks_ = (flags & kNoCallbacks) == 0;
        if ((flags & kShortMemory) != 0) short_memory.before_failure = in_.take<std::uint16_t>();
        if (!recreate(read_settings(in_))) return;
        while (!in_.exhausted()) {
            switch (static_cast<Op>(in_.byte() % kOpCount)) {
                case Op::kPutFrame:
                    put();
                    break;
                case Op::kUpdate:
                    update();
                    break;
                case Op::kInit:
                    init();
                    break;
                case Op::kDone:
                    done();
                    break;
                case Op::kNullPut:
                    null_put();
                    break;
                case Op::kRecreate:
                    if (!recreate(read_settings(in_))) return;
                    break;
            }
        }
    }

  private:
    bool shadowing() const { return !short_memory.happened && shadow_.instance != nullptr; }

    // Frees both instances and makes new ones; false when the settings make pictures too
    // large to fuzz with.
    bool recreate(const frc_v_settings& s) {
        main_.free_instance();
        shadow_.free_instance();
        if (too_large(s)) return false;
        log_ = MessageLog{};
        create(main_, s, with_callbacks_ ? &log_ : nullptr);
        create(shadow_, s, nullptr);
        if (!short_memory.happened) {
            check((main_.instance == nullptr) == (shadow_.instance == nullptr),
                  "two creations with the same settings differ");
        }
        anchor_ = 0;
        return true;
    }

    void compare_with_shadow(std::int32_t main_result, std::int32_t shadow_result,
                             const char* what) {
        check(main_result == shadow_result, what);
        check(main_.events == shadow_.events, what);
    }

    void put() {
        const std::uint8_t size_pick = in_.byte();
        const std::int64_t exact = main_.input_size;
        std::int64_t size = exact;
        switch (static_cast<SizeChoice>(size_pick % kSizeChoiceCount)) {
            case SizeChoice::kExact:
                break;
            case SizeChoice::kLonger:
                size = exact + in_.byte();
                break;
            case SizeChoice::kShorter:
                size = exact - 1 - in_.byte();
                break;
            case SizeChoice::kZero:
                size = 0;
                break;
            case SizeChoice::kMinimum:
                size = INT32_MIN;
                break;
            case SizeChoice::kRaw: {
                const std::int32_t raw = in_.take<std::int32_t>();
                size = raw > exact + 4096 ? exact + raw % 4096 : raw;
                break;
            }
        }
        const std::int64_t nominal = nominal_duration(main_.settings);
        frc_frame_times times{};
        times.start = decode_time(in_, anchor_, nominal, false);
        times.stop = decode_time(in_, times.start, nominal, true);
        const std::uint8_t mode = in_.byte();
        times.time_mode = mode < kRawMode ? mode % 3 : in_.take<std::int32_t>();
        times.padding = static_cast<std::int32_t>(0xDEADBEEF);
        StreamScript script;
        script.refuse_mask = in_.byte();
        script.limit = in_.byte();

        // The input block holds exactly `size` bytes: one byte more read is a report.
        const std::size_t block_size = size > 0 ? static_cast<std::size_t>(size) : 0;
        std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[block_size]);
        ++frame_number_;
        for (std::size_t i = 0; i < block_size; ++i) {
            block[i] = static_cast<std::uint8_t>(frame_number_ * 37 + i * 11 + (i >> 8));
        }
        const auto given_size = static_cast<std::int32_t>(size);
        const frc_frame_times given = times;
        if (tracing()) {
            std::fprintf(
                stderr, "put size %d (picture %lld) times %lld %lld mode %d refuse %02x limit %u\n",
                given_size, static_cast<long long>(exact), static_cast<long long>(given.start),
                static_cast<long long>(given.stop), given.time_mode, script.refuse_mask,
                request_limit(script));
        }
        const std::int32_t result = put_frame(main_, block.get(), given_size, &times, script);
        if (tracing()) {
            std::fprintf(stderr, "  -> %d, times %lld %lld, %zu events\n", result,
                         static_cast<long long>(times.start), static_cast<long long>(times.stop),
                         main_.events.size());
        }

        if (main_.instance == nullptr) {
            check(result == 1 && main_.events.empty(), "a frame taken without an instance");
            return;
        }
        const bool untouched_stream = main_.events.empty();
        if (!short_memory.happened) {
            const bool must_refuse = main_.attached < 0 || size < exact || !times_in_range(given);
            if (must_refuse) check(result == 1, "a frame taken that must be refused");
            if (result == 1 && !untouched_stream) {
                check(main_.refusals > 0 && !main_.field_doubling,
                      "a frame refused although the stream gave every buffer");
            }
            if (main_.field_doubling && !must_refuse) check(result == 0, "field doubling refused");
            if (main_.field_doubling) check(main_.requests <= 2, "field doubling made 3 frames");
        }
        // A frame refused for any reason, a stream that refuses output included, was not
        // taken: its times are not completed.
        if (result == 1) {
            check(std::memcmp(&given, &times, sizeof times) == 0,
                  "a refused frame changed its times");
        }
        if (result == 0) {
            const bool keeps_start = times.time_mode != FRC_TIME_MODE_NONE;
            const bool keeps_stop = keeps_start && times.time_mode != FRC_TIME_MODE_START;
            check(!keeps_start || times.start == given.start, "a start the host gave changed");
            check(!keeps_stop || times.stop == given.stop, "a stop the host gave changed");
            check(times.padding == given.padding, "the padding of the times was written");
            anchor_ = times.stop;
        }
        // The shadow sees every call that did something. A refused frame whose only calls were
        // refused buffers changed nothing, so the shadow goes on without it.
        bool delivered = false;
        for (const Event& e : main_.events) delivered = delivered || e.kind != Event::kRefused;
        if (shadowing() && (result == 0 || delivered)) {
            frc_frame_times shadow_times = given;
            const std::int32_t shadow_result =
                put_frame(shadow_, block.get(), given_size, &shadow_times, script);
            compare_with_shadow(result, shadow_result, "the same frame delivered differently");
            check(std::memcmp(&shadow_times, &times, sizeof times) == 0,
                  "the same frame completed differently");
        }
    }

    void update() {
        const std::uint8_t how = in_.byte();
        frc_v_settings s = main_.settings;
        if (how == 0) {
            s = read_settings(in_);
        } else {
            std::int32_t fields[kSettingsFieldCount];
            static_assert(sizeof fields == sizeof s);
            std::memcpy(fields, &s, sizeof s);
            fields[(how - 1) % kSettingsFieldCount] = decode_int32(in_);
            std::memcpy(&s, fields, sizeof s);
        }
        if (too_large(s)) return;
        std::int32_t result;
        {
            const Armed armed(true);
            result = FRCOutVideoUpdateSettings(main_.instance, &s);
        }
        if (main_.instance == nullptr) {
            check(result == 1, "settings updated without an instance");
            return;
        }
        if (tracing()) trace_settings("update", s);
        if (tracing()) std::fprintf(stderr, "  -> %d\n", result);
        check(result == 0 || result == 1, "FRCOutVideoUpdateSettings answered neither 0 nor 1");
        if (short_memory.happened) {
            main_.sizes_known = false;
            return;
        }
        const bool usable = settings_problem(s, main_.field_doubling) == nullptr;
        check(result == (usable ? 0 : 1), "FRCOutVideoUpdateSettings misjudged the settings");
        if (result == 0) adopt_settings(main_, s);
        if (shadowing() && result == 0) {
            check(FRCOutVideoUpdateSettings(shadow_.instance, &s) == 0,
                  "the shadow refused the same settings");
            adopt_settings(shadow_, s);
        }
    }

    void init() {
        const std::uint8_t which = in_.byte() % 3;
        const auto attach = [which](Host& h) {
            frc_out_stream* stream = which < 2 ? &h.streams[which].record : nullptr;
            std::int32_t result;
            {
                const Armed armed(h.under_test);
                result = FRCOutVideoInit(h.instance, stream);
            }
            const bool must_work = h.instance != nullptr && stream != nullptr;
            check(result == (must_work ? 0 : 1), "FRCOutVideoInit answered wrongly");
            if (result == 0) h.attached = which;
            if (h.under_test && tracing()) std::fprintf(stderr, "init %d -> %d\n", which, result);
        };
        attach(main_);
        if (shadowing()) attach(shadow_);
        anchor_ = 0;
    }

    void done() {
        const std::int32_t abort = decode_int32(in_);
        const std::int32_t result = FRCOutVideoDone(main_.instance, abort);
        check(result == (main_.instance != nullptr ? 0 : 1), "FRCOutVideoDone answered wrongly");
        if (shadowing()) FRCOutVideoDone(shadow_.instance, abort);
    }

    void null_put() {
        const std::uint8_t which = in_.byte() % 4;
        std::uint8_t byte = 0;
        frc_frame_times times{0, 0, 0, 0};
        const frc_frame_times given = times;
        frc_out_video* const saved = main_.instance;
        if (which == 0) main_.instance = nullptr;
        const std::int32_t result =
            put_frame(main_, which == 1 || which == 3 ? nullptr : &byte, 1,
                      which == 2 || which == 3 ? nullptr : &times, StreamScript{});
        main_.instance = saved;
        check(result == 1 && main_.events.empty(), "a frame with a null pointer was taken");
        check(std::memcmp(&given, &times, sizeof times) == 0, "a refused frame changed its times");
    }

    FuzzInput& in_;
    bool with_callbacks_ = true;
    MessageLog log_;  // before the hosts, so that it outlives their instances
    Host main_{true};
    Host shadow_{false};
    std::int64_t anchor_ = 0;  // the stop of the last frame taken
    std::uint32_t frame_number_ = 0;
};

}  // namespace
}  // namespace frc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    short_memory = ShortMemory{};
    {
        frc::fuzz::FuzzInput in(data, size);
        frc::fuzz::Run run(in);
        run.go();
    }
    short_memory = ShortMemory{};
    return 0;
}
