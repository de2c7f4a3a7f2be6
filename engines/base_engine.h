#pragma once

#include <cstdint>

#include "bk_trans_video_framerate.h"
#include "engines/picture_desc.h"

namespace frc {

// What every engine is to the instance: five virtual operations in this order, always destroyed
// through the base. The base holds the host's stream and both picture descriptions, and the
// steps by which an engine delivers one output frame.
class BaseEngine {
  public:
    BaseEngine() = default;
    BaseEngine(const BaseEngine&) = delete;
    BaseEngine& operator=(const BaseEngine&) = delete;
    virtual ~BaseEngine() = default;

    // Delivers every output frame that this input frame completes. `data` holds at least one
    // whole input picture. 0 when the frame was taken, 1 when it was refused unchanged.
    virtual std::int32_t PutFrame(const std::uint8_t* data, std::int32_t size,
                                  frc_frame_times* times) = 0;
    // Takes what the engine needs from the settings; false when it cannot run with them.
    virtual bool Configure(const frc_v_settings& settings) = 0;
    // Restarts the engine's timing.
    virtual void Reset() = 0;
    // Readies a running engine for the Configure that follows.
    virtual void BeginUpdate() {}

    void attach_stream(frc_out_stream* host_stream) { stream = host_stream; }
    bool has_stream() const { return stream != nullptr; }
    const PictureDesc& input_picture() const { return input; }
    const PictureDesc& output_picture() const { return output; }
    // Bytes of one input picture, as fixed by the last Configure.
    std::uint32_t input_size() const { return input_geometry.size; }

  protected:
    // Fills both descriptions from the settings, unchecked, and the geometries derived from them.
    void load_pictures(const frc_v_settings& settings);

    // The steps of one delivery. request_output asks the stream for one output picture and
    // answers null when it refuses; the others are to be called only after a buffer was had.
    std::uint8_t* request_output();
    void commit_output();
    void announce_times(std::int64_t start, std::int64_t stop);
    void announce_frame_end();

    frc_out_stream* stream = nullptr;  // the host's, not owned
    PictureDesc input{};
    PictureDesc output{};
    PictureGeometry input_geometry{};
    PictureGeometry output_geometry{};
};

}  // namespace frc
