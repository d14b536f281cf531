#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "links/base/LargeBufferAllocator.h"

namespace vantrel {

// Lines of text kept back to back in one buffer, without their breaks. A fetched list of a
// quarter of a million addresses is then two allocations to make and to free, where a string for
// each line costs an allocation and a free each, several milliseconds in all.
class TextLines {
public:
    class const_iterator {
    public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        const_iterator(const TextLines* lines, std::size_t index)
            : m_lines(lines), m_index(index) {}
        std::string_view operator*() const { return (*m_lines)[m_index]; }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const TextLines* m_lines = nullptr;
        std::size_t m_index = 0;
    };

    TextLines() = default;
    TextLines(std::initializer_list<std::string_view> lines);
    // Not explicit: a list built as strings goes wherever lines go.
    TextLines(const std::vector<std::string>& lines);

    // Room for `lines` lines of `bytes` in all.
    void reserve(std::size_t lines, std::size_t bytes = 0);
    void push_back(std::string_view line);
    void pop_back() {
        m_ends.pop_back();
        m_bytes.resize(m_ends.empty() ? 0 : m_ends.back());
    }
    void clear();

    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    std::string_view operator[](std::size_t index) const {
        const std::size_t start = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_bytes).substr(start, m_ends[index] - start);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    // Every line's bytes, back to back.
    std::string_view bytes() const { return m_bytes; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // A string for each line, for code that takes them so.
    std::vector<std::string> strings() const;

    bool operator==(const TextLines& other) const = default;
    friend bool operator==(const TextLines& lines, const std::vector<std::string>& strings);

private:
    std::basic_string<char, std::char_traits<char>, LargeBufferAllocator<char>> m_bytes;
    std::vector<std::size_t, LargeBufferAllocator<std::size_t>> m_ends;  // of each line in m_bytes
};

}  // namespace vantrel
