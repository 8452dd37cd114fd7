// A bitmap-only font file written for a test: one glyph, "A", 8 pixels wide
// and 4 rows high, every row the same, at 1, 2, 4 or 8 bits a pixel. FreeType
// hands such glyphs over in its 1-bit, 2-bit, 4-bit and 8-bit grey modes.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class BitmapFont {
public:
    // `row`: the glyph's row in hex, as the font format packs it.
    BitmapFont(int bitsPerPixel, const std::string& row) {
        static int count = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("orv-font-" + std::to_string(getpid()) + "-" + std::to_string(++count) + ".bdf");
        std::ofstream out(path_);
        out << "STARTFONT 2.1\nFONT -orv-test-medium-r-normal--16-160-72-72-c-80-iso10646-1\n"
            << "SIZE 16 72 72 " << bitsPerPixel << "\nFONTBOUNDINGBOX 8 4 0 0\n"
            << "STARTPROPERTIES 4\nFONT_ASCENT 12\nFONT_DESCENT 4\n"
            << "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n"
            << "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 4 0 0\nBITMAP\n";
        for (int i = 0; i < 4; ++i) out << row << "\n";
        out << "ENDCHAR\nENDFONT\n";
    }
    ~BitmapFont() { std::filesystem::remove(path_); }
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};
