#pragma once
// A fixed array with one entry per second of the loaded video, slots 0 to
// 3000. Every access through operator[] checks the index, so a bad second
// can never reach memory outside the store; code that has already clamped its
// range may use Unchecked() in its inner loops.

#include <array>
#include <cstddef>
#include <stdexcept>

namespace vireo {

inline constexpr int LastSlot = 3000;
inline constexpr int SlotCount = LastSlot + 1;

// True when `slot` names one of the store's slots (0 to 3000).
constexpr bool IsSlot(long long slot) {
    return slot >= 0 && slot <= LastSlot;
}

template <class T> class SlotArray {
public:
    // Throws std::out_of_range for an index outside 0 to 3000; callers check
    // with IsSlot() first, the throw only stops a fault from going further.
    T& operator[](long long slot) { return values_.at(Index(slot)); }
    const T& operator[](long long slot) const { return values_.at(Index(slot)); }

    T& Unchecked(int slot) { return values_[static_cast<std::size_t>(slot)]; }
    const T& Unchecked(int slot) const { return values_[static_cast<std::size_t>(slot)]; }

    static constexpr int size() { return SlotCount; }
    auto begin() { return values_.begin(); }
    auto end() { return values_.end(); }
    auto begin() const { return values_.begin(); }
    auto end() const { return values_.end(); }

private:
    static std::size_t Index(long long slot) {
        if (!IsSlot(slot))
            throw std::out_of_range("track slot outside 0..3000");
        return static_cast<std::size_t>(slot);
    }

    std::array<T, SlotCount> values_{};
};

} // namespace vireo
