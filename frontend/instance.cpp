/*
 * Wraps a library instance and routes its stream callbacks to a sink. During a put the library
 * asks for a buffer, writes the picture into it, then reports its times and its end, at which
 * point the sink receives it. Exceptions from the sink are parked while the library is on the
 * stack and leave through put.
 */
#include "frontend/instance.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "frontend/error.h"

namespace frc::frontend {

Instance::Instance(const frc_v_settings& settings, PictureSink& sink) : sink_(sink) {
    record_.stream.get_buffer = &Instance::get_buffer;
    record_.stream.commit_buffer = &Instance::commit_buffer;
    record_.stream.send_info = &Instance::send_info;
    record_.owner = this;

    frc_callbacks callbacks{};
    callbacks.context = this;
    callbacks.print_error = &Instance::print_error;
    instance_ = FRCOutVideoNew(&callbacks, &settings);
    if (!instance_) {
        // The library reports its reason through print_error during creation, so error_ is already
        // filled here if it gave one.
        throw Error("the library refused these settings" +
                    (error_.empty() ? std::string() : ": " + error_));
    }
    if (FRCOutVideoInit(instance_, &record_.stream) != 0) {
        // The destructor does not run when a constructor throws, so the instance is freed by hand.
        FRCOutVideoFree(instance_);
        throw Error("the library did not take the output stream");
    }
}

Instance::~Instance() {
    FRCOutVideoDone(instance_, 0);
    FRCOutVideoFree(instance_);
}

bool Instance::put(const void* data, std::int32_t size, frc_frame_times* times) {
    refused_ = false;
    const bool taken = FRCOutVideoPutFrame(instance_, data, size, times) == 0;
    // The exchange empties the slot, so the next put is not blocked by an old failure.
    if (sink_error_) std::rethrow_exception(std::exchange(sink_error_, nullptr));
    return taken;
}

void Instance::restart() {
    // Both pointers are valid, so the library cannot refuse.
    FRCOutVideoInit(instance_, &record_.stream);
}

Instance& Instance::owner_of(frc_out_stream* stream) {
    return *reinterpret_cast<StreamRecord*>(stream)->owner;
}

void* FRC_CALL Instance::get_buffer(frc_out_stream* stream, std::uint32_t size) {
    Instance& self = owner_of(stream);
    // After the sink failed, no further picture is taken: the run ends when put returns.
    std::uint8_t* buffer = self.sink_error_ ? nullptr : self.sink_.acquire(size);
    if (!buffer) self.refused_ = true;
    return buffer;
}

// Nothing to do: the picture already lies in the sink's room, and send_info announces its
// completion.
std::int32_t FRC_CALL Instance::commit_buffer(frc_out_stream*, std::uint32_t) {
    return 0;
}

std::int32_t FRC_CALL Instance::send_info(frc_out_stream* stream, std::int64_t, std::uint32_t id,
                                          void* data, std::uint32_t size) {
    Instance& self = owner_of(stream);
    // The times are held until the frame's end arrives; the copy fills only start and stop.
    if (id == FRC_INFO_SAMPLE_TIMES && data && size >= sizeof(std::int64_t) * 2) {
        std::memcpy(&self.pending_times_, data, sizeof(std::int64_t) * 2);
    } else if (id == FRC_INFO_FRAME_END && !self.sink_error_) {
        try {
            self.sink_.deliver(self.pending_times_.start, self.pending_times_.stop);
        } catch (...) {
            self.sink_error_ = std::current_exception();
        }
    }
    return 0;
}

void Instance::print_error(void* context, const char* format, ...) {
    // Longer messages are cut to 511 characters.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    try {
        static_cast<Instance*>(context)->error_ = text;
    } catch (...) {
        // Out of memory for the message: the failure itself is still reported.
    }
}

}  // namespace frc::frontend
