#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <utility>

#include "links/base/LargeBufferAllocator.h"

namespace vantrel {

// A growable run of bytes whose new room is handed out unwritten, for writers that fill it
// straight away: a string would zero the room first, or copy from a buffer of the writer's own.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer& other) { *this = other; }
    ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }
    ByteBuffer& operator=(const ByteBuffer& other) {
        if (this != &other) {
            m_size = 0;
            reserve(other.m_size);
            if (other.m_size != 0) std::memcpy(m_data, other.m_data, other.m_size);
            m_size = other.m_size;
        }
        return *this;
    }
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        ByteBuffer taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~ByteBuffer() {
        if (m_data != nullptr) LargeBufferAllocator<char>().deallocate(m_data, m_capacity);
    }

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // How many bytes extend() can hand out before the buffer moves.
    std::size_t room() const { return m_capacity - m_size; }
    // Whether `bytes` points into the buffer's bytes.
    bool holds(const char* bytes) const {
        const std::less<const char*> before;
        return m_size != 0 && !before(bytes, m_data) && before(bytes, m_data + m_size);
    }

    void reserve(std::size_t capacity) {
        if (capacity <= m_capacity) return;
        char* larger = LargeBufferAllocator<char>().allocate(capacity);
        if (m_size != 0) std::memcpy(larger, m_data, m_size);
        if (m_data != nullptr) LargeBufferAllocator<char>().deallocate(m_data, m_capacity);
        m_data = larger;
        m_capacity = capacity;
    }
    // `count` more bytes at the end, not yet written; the pointer is valid until the next
    // extend() or reserve().
    char* extend(std::size_t count) {
        if (m_capacity - m_size < count) reserve(std::max(2 * m_capacity, m_size + count));
        char* room = m_data + m_size;
        m_size += count;
        return room;
    }
    // Keeps the first `size` bytes.
    void shrink(std::size_t size) { m_size = size; }

private:
    void swap(ByteBuffer& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

}  // namespace vantrel
