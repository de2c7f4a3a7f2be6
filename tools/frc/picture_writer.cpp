/*
 * Puts a picture and its header in one stretch of the output buffer: acquire() reserves it and
 * copies the header, keep() commits it.
 */
#include "frc/picture_writer.h"

#include <cstring>

namespace frc::tool {

using frontend::ConvertedFrame;

PictureWriter::PictureWriter(ByteOutput& output, std::string frame_header)
    : output_(output), frame_header_(std::move(frame_header)) {}

std::uint8_t* PictureWriter::acquire(std::uint32_t size) noexcept {
    if (failure_) return nullptr;
    try {
        reserved_ = frame_header_.size() + size;
        std::uint8_t* room = output_.reserve(reserved_, frame_header_.size());
        std::memcpy(room, frame_header_.data(), frame_header_.size());
        return room + frame_header_.size();
    } catch (...) {
        // No exception may leave a noexcept method, so it waits here for rethrow_failure(), and
        // later calls return null.
        failure_ = std::current_exception();
        return nullptr;
    }
}

void PictureWriter::keep(const ConvertedFrame&) {
    output_.commit(reserved_);
}

void PictureWriter::rethrow_failure() {
    if (failure_) std::rethrow_exception(failure_);
}

}  // namespace frc::tool
