#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace frc::fuzz {

// A broken invariant: libFuzzer reports the abort as a finding and keeps the input.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void check(bool condition, const char* what) {
    if (!condition) fail(what);
}

// Reads the fuzzer's bytes front to back. Past the end every value reads as zero, so any input,
// however short, decodes to one complete run; `exhausted` tells the run when to stop.
class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}

    template <class T>
    T take() {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)] = {};
        const std::size_t n = left_ < sizeof(T) ? left_ : sizeof(T);
        if (n != 0) std::memcpy(bytes, data_, n);
        data_ += n;
        left_ -= n;
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    std::uint8_t byte() { return take<std::uint8_t>(); }
    bool exhausted() const { return left_ == 0; }

  private:
    const std::uint8_t* data_;
    std::size_t left_;
};

// The writing side of FuzzInput, for the seed corpus: values in the order the decoder takes
// them, little-endian as they lie in memory.
class FuzzOutput {
  public:
    template <class T>
    void put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        bytes_.insert(bytes_.end(), bytes, bytes + sizeof(T));
    }
    void byte(std::uint8_t value) { put(value); }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

  private:
    std::vector<unsigned char> bytes_;
};

}  // namespace frc::fuzz
