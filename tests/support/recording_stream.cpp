/*
 * Plays the host's side of an output stream through three callbacks. One delivery runs get_buffer,
 * commit_buffer, send_info with the sample times, then send_info with the frame end, and expect_
 * holds which of these is due. A call out of turn adds to errors_ instead of stopping the test.
 * The picture is copied from pending_ into a new entry of frames_ at the commit, and its times are
 * filled in afterwards.
 */
#include "tests/support/recording_stream.h"

#include <cstring>

namespace frc::test {

RecordingStream::RecordingStream() {
    record_.stream = {};
    record_.stream.get_buffer = &RecordingStream::get_buffer;
    record_.stream.commit_buffer = &RecordingStream::commit_buffer;
    record_.stream.send_info = &RecordingStream::send_info;
    record_.owner = this;
}

// Keeps expect_, pending_ and refuse, so a delivery under way goes on from where it stood, while
// requests are numbered from 0 again.
void RecordingStream::clear() {
    frames_.clear();
    calls_.clear();
    errors_.clear();
    requests_ = 0;
}

RecordingStream& RecordingStream::owner_of(frc_out_stream* stream) {
    // The cast relies on stream being the first member of Record, and on the caller passing the
    // pointer that stream() gave out.
    return *reinterpret_cast<Record*>(stream)->owner;
}

void* FRC_CALL RecordingStream::get_buffer(frc_out_stream* stream, std::uint32_t size) {
    RecordingStream& self = owner_of(stream);
    const std::size_t request = self.requests_++;
    if (self.expect_ != Expect::kBuffer) {
        self.errors_.push_back("get_buffer before the last frame was finished");
    }
    if (self.refuse && self.refuse(request)) {
        self.calls_.push_back("refused " + std::to_string(size));
        // A refused request ends the delivery before it starts, so the next call due is another
        // get_buffer, not a commit.
        self.expect_ = Expect::kBuffer;
        return nullptr;
    }
    self.calls_.push_back("get " + std::to_string(size));
    self.pending_ = std::make_unique<std::uint8_t[]>(size);
    std::memset(self.pending_.get(), kUntouched, size);
    self.pending_size_ = size;
    self.expect_ = Expect::kCommit;
    return self.pending_.get();
}

std::int32_t FRC_CALL RecordingStream::commit_buffer(frc_out_stream* stream, std::uint32_t size) {
    RecordingStream& self = owner_of(stream);
    self.calls_.push_back("commit " + std::to_string(size));
    if (self.expect_ != Expect::kCommit || !self.pending_) {
        self.errors_.push_back("commit_buffer without a buffer");
        return 0;
    }
    if (size != self.pending_size_) self.errors_.push_back("commit_buffer of another size");
    RecordedFrame frame;
    // Copies by the size requested, not the size committed, so a wrong commit size is reported
    // without reading past the block.
    frame.picture.assign(self.pending_.get(), self.pending_.get() + self.pending_size_);
    self.pending_.reset();
    self.frames_.push_back(std::move(frame));
    self.expect_ = Expect::kTimes;
    return 0;
}

std::int32_t FRC_CALL RecordingStream::send_info(frc_out_stream* stream, std::int64_t offset,
                                                 std::uint32_t id, void* data, std::uint32_t size) {
    RecordingStream& self = owner_of(stream);
    if (offset != 0) self.errors_.push_back("send_info with a nonzero offset");
    if (id == FRC_INFO_SAMPLE_TIMES) {
        if (size != sizeof(frc_frame_times) || data == nullptr) {
            self.errors_.push_back("sample times of the wrong size");
            return 0;
        }
        frc_frame_times times;
        std::memcpy(&times, data, sizeof times);
        self.calls_.push_back("times " + std::to_string(times.start) + " " +
                              std::to_string(times.stop));
        if (times.time_mode != 0 || times.padding != 0) {
            self.errors_.push_back("sample times with nonzero trailing bytes");
        }
        // The list can be empty even when times are due, if clear() ran after the commit; back()
        // must not be called then.
        if (self.expect_ != Expect::kTimes || self.frames_.empty()) {
            self.errors_.push_back("sample times without a committed frame");
            return 0;
        }
        self.frames_.back().start = times.start;
        self.frames_.back().stop = times.stop;
        self.expect_ = Expect::kEnd;
    } else if (id == FRC_INFO_FRAME_END) {
        self.calls_.push_back("end");
        if (size != 0 || data == nullptr) self.errors_.push_back("frame end with data");
        if (self.expect_ != Expect::kEnd) self.errors_.push_back("frame end out of order");
        // Starts over even after an error, so one misplaced frame end does not make the next
        // get_buffer an error too.
        self.expect_ = Expect::kBuffer;
    } else {
        self.errors_.push_back("send_info with an unknown id");
    }
    return 0;
}

}  // namespace frc::test
