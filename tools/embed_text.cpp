// Build-time tool: reads a UTF-8 text file and writes a C++ source that defines its content as
// UTF-16LE bytes with a leading byte-order mark and CR LF line ends, without a terminating NUL.
// Usage: embed_text INPUT OUTPUT SYMBOL
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Decodes one UTF-8 sequence at s[i]; invalid bytes become U+FFFD.
char32_t DecodeUtf8(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return extra == 0 ? c : 0xFFFD;
    }
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp;
}

void PutUnit(std::vector<unsigned char>& out, unsigned unit) {
    out.push_back(static_cast<unsigned char>(unit & 0xFF));
    out.push_back(static_cast<unsigned char>(unit >> 8));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: embed_text INPUT OUTPUT SYMBOL\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "embed_text: cannot open " << argv[1] << "\n";
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);

    std::vector<unsigned char> bytes;
    PutUnit(bytes, 0xFEFF);
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\r') {  // normalise every line end to CR LF
            ++i;
            continue;
        }
        char32_t cp = DecodeUtf8(text, i);
        if (cp == '\n') PutUnit(bytes, '\r');
        if (cp >= 0x10000) {
            cp -= 0x10000;
            PutUnit(bytes, 0xD800 + (cp >> 10));
            PutUnit(bytes, 0xDC00 + (cp & 0x3FF));
        } else {
            PutUnit(bytes, cp);
        }
    }

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "// Generated from " << argv[1] << "\n";
    out << "extern const unsigned char " << argv[3] << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out << "\n";
        out << static_cast<unsigned>(bytes[i]) << ",";
    }
    out << "\n};\n";
    out << "extern const unsigned long " << argv[3] << "Size = " << bytes.size() << ";\n";
    return out ? 0 : 1;
}
