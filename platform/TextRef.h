// A compact text for the many names of an index: usually a view of bytes kept elsewhere (the
// name block of a directory listing, the MIME table), so that a million names do not need a
// million heap blocks; assigned from a std::string it keeps a heap copy of its own.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

/// Text that either refers to bytes owned by someone else (View), which must outlive it, or
/// owns a heap copy (assigned a std::string or a C string). Copies of an
/// owning text own their own copy; copies of a view are views of the same bytes.
class TextRef {
public:
    TextRef() = default;
    TextRef(const TextRef& other) { CopyFrom(other); }
    TextRef(TextRef&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          owned_(std::exchange(other.owned_, false)) {}
    ~TextRef() { Release(); }

    TextRef& operator=(const TextRef& other) {
        if (this != &other) {
            Release();
            CopyFrom(other);
        }
        return *this;
    }
    TextRef& operator=(TextRef&& other) noexcept {
        if (this != &other) {
            Release();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            owned_ = std::exchange(other.owned_, false);
        }
        return *this;
    }
    TextRef& operator=(const std::string& text) {
        Release();
        Own(text);
        return *this;
    }
    TextRef& operator=(const char* text) {
        Release();
        Own(text);
        return *this;
    }

    /// A text that refers to bytes kept elsewhere; they must stay unchanged while it is used.
    /// Texts longer than 4 GiB are cut (no name or title comes near).
    static TextRef View(std::string_view bytes) {
        TextRef t;
        t.data_ = bytes.data();
        t.size_ = static_cast<uint32_t>(bytes.size());
        return t;
    }

    std::string_view view() const { return {data_ ? data_ : "", size_}; }
    operator std::string_view() const { return view(); }          // NOLINT
    operator std::string() const { return std::string(view()); }  // NOLINT
    const char* data() const { return data_ ? data_ : ""; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](size_t i) const { return data_[i]; }
    /// True when the text owns its bytes (it was given a std::string or C string).
    bool owned() const { return owned_; }

    friend bool operator==(const TextRef& a, std::string_view b) { return a.view() == b; }
    friend std::string operator+(const std::string& a, const TextRef& b) {
        std::string out = a;
        out += b.view();
        return out;
    }
    friend std::string operator+(const char* a, const TextRef& b) { return std::string(a) + b; }
    friend std::ostream& operator<<(std::ostream& out, const TextRef& t) { return out << t.view(); }

private:
    void Own(std::string_view text) {
        if (text.empty()) return;
        char* copy = new char[text.size()];
        std::memcpy(copy, text.data(), text.size());
        data_ = copy;
        size_ = static_cast<uint32_t>(text.size());
        owned_ = true;
    }
    void CopyFrom(const TextRef& other) {
        if (other.owned_) {
            Own(other.view());
        } else {
            data_ = other.data_;
            size_ = other.size_;
        }
    }
    void Release() {
        if (owned_) delete[] data_;
        data_ = nullptr;
        size_ = 0;
        owned_ = false;
    }

    const char* data_ = nullptr;
    uint32_t size_ = 0;
    bool owned_ = false;
};
