#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "bk_trans_video_framerate.h"

namespace frc::frontend {

// Receives the output pictures of one library instance.
class PictureSink {
  public:
    virtual ~PictureSink() = default;
    // `size` writable bytes for the next output picture, or null when there is no memory.
    // Must not throw: it is called from inside the library.
    virtual std::uint8_t* acquire(std::uint32_t size) noexcept = 0;
    // The picture of the last acquire is complete and lasts from `start` to `stop`. May throw;
    // the exception is held back while the library runs and rethrown by Instance::put.
    virtual void deliver(std::int64_t start, std::int64_t stop) = 0;
};

// One library instance with the output stream that feeds its pictures to a sink. The tool talks
// to the library only through the six public functions, all of them here.
class Instance {
  public:
    // Creates and starts the instance. Throws an Error with the library's own message when
    // the library refuses the settings.
    Instance(const frc_v_settings& settings, PictureSink& sink);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Converts one frame; the library completes `times` in place. Returns false when the library
    // refused the frame, which leaves the instance as it was; rethrows what the sink threw.
    bool put(const void* data, std::int32_t size, frc_frame_times* times);

    // Starts a new stream on the same instance (FRCOutVideoInit): the library restarts its
    // clocks and keeps the pictures of its history.
    void restart();

    // True when the sink had no buffer for a picture during the last put.
    bool buffer_refused() const { return refused_; }

  private:
    struct StreamRecord {
        frc_out_stream stream;  // first, so the library's stream pointer leads back here
        Instance* owner;
    };
    static Instance& owner_of(frc_out_stream* stream);
    static void* FRC_CALL get_buffer(frc_out_stream* stream, std::uint32_t size);
    static std::int32_t FRC_CALL commit_buffer(frc_out_stream* stream, std::uint32_t size);
    static std::int32_t FRC_CALL send_info(frc_out_stream* stream, std::int64_t offset,
                                           std::uint32_t id, void* data, std::uint32_t size);
    static void print_error(void* context, const char* format, ...);

    PictureSink& sink_;
    StreamRecord record_{};
    frc_out_video* instance_ = nullptr;
    std::string error_;  // the library's last error message
    frc_frame_times pending_times_{};
    bool refused_ = false;
    std::exception_ptr sink_error_;
};

}  // namespace frc::frontend
