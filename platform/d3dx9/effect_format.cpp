// Parser of the effect file format (see effect.h for the format itself).
#include "platform/d3dx9/effect_format.h"

#include <charconv>
#include <cstring>

namespace orv::d3dx9::fx {
namespace {

// Arrays longer than this are refused: no effect needs them and a damaged
// count must not turn into a huge allocation.
constexpr long kMaxArray = 1024;

// Thrown by Fail and caught only in ParseEffect, which turns it into the text "line N: message".
// The line is where the failing item began, such as a declaration keyword or a state entry, and
// not always where scanning stopped.
struct ParseError {
    int line;
    std::string message;
};

// Identifiers are ASCII only: a letter or underscore first, then digits too. Any other byte,
// including each byte of a UTF-8 multibyte character, ends a name.
bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A recursive-descent parser over one string_view. pos_ and line_ only move forward, and every
// Expect/Try call skips whitespace and comments first. The first error throws out of the whole
// parse, so a caller gets either a complete EffectDesc or an empty one.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {
        // A UTF-8 byte order mark is skipped only at the very start. Anywhere else Describe would
        // report its first byte as a byte of value 239.
        if (text_.size() >= 3 && text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    // Declarations are appended to out in file order, so a pass can name only a shader block
    // declared above its technique. FindBlock searches only the blocks pushed so far.
    void ParseFile(EffectDesc& out) {
        out_ = &out;
        for (;;) {
            SkipSpace();
            if (pos_ >= text_.size()) break;
            // Taken after SkipSpace so that errors about this declaration point at its keyword and
            // not at a preceding comment.
            int line = line_;
            std::string word = ExpectIdent("a declaration");
            // A common block is read as a nameless Vertex-stage block but kept in out.common,
            // apart from out.blocks, so FindBlock never sees it and passes cannot refer to it.
            if (word == "parameter")
                ParseParameter(line);
            else if (word == "sampler")
                ParseSampler(line);
            else if (word == "common")
                out.common.push_back(ReadCode(Stage::Vertex, {}));
            else if (word == "vertex" || word == "fragment")
                ParseNamedBlock(word, line);
            else if (word == "technique")
                ParseTechnique(line);
            else
                Fail(line, "unknown declaration '" + word + "'");
        }
        // Runs once after the whole file, so a clash between a parameter and a sampler is reported
        // at the later declaration whatever order they come in.
        CheckNames();
    }

private:
    // Never returns. Every error path ends here, so code after a failed check can rely on the
    // check having passed.
    [[noreturn]] void Fail(int line, std::string message) { throw ParseError{line, std::move(message)}; }

    // Whitespace and the two comment forms between declarations.
    void SkipSpace() {
        // line_ is counted only here and in ReadCode. A `//` comment stops before its newline so
        // that the newline branch still counts it.
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v')
                ++pos_;
            else if (c == '/' && Peek(1) == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (c == '/' && Peek(1) == '*') {
                // Kept so that an unterminated comment is reported at the line where it opened,
                // not at the end of file.
                int start = line_;
                pos_ += 2;
                for (;;) {
                    if (pos_ >= text_.size()) Fail(start, "unterminated comment");
                    if (text_[pos_] == '*' && Peek(1) == '/') {
                        pos_ += 2;
                        break;
                    }
                    if (text_[pos_] == '\n') ++line_;
                    ++pos_;
                }
            } else
                break;
        }
    }

    // Gives NUL past the end. No test in the parser accepts NUL, so lookahead needs no separate
    // bounds check.
    char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    // Builds the "found ..." part of error messages. An identifier is shown whole in quotes. A
    // control or non-ASCII byte is shown by its decimal value, so a stray byte cannot garble the
    // message. Anything else is shown as the single character.
    std::string Describe() {
        if (pos_ >= text_.size()) return "end of file";
        char c = text_[pos_];
        if (IsIdentStart(c)) {
            size_t end = pos_;
            while (end < text_.size() && IsIdentChar(text_[end])) ++end;
            return "'" + std::string(text_.substr(pos_, end - pos_)) + "'";
        }
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return "a byte of value " + std::to_string(static_cast<unsigned char>(c));
        return std::string("'") + c + "'";
    }

    // Consumes c only when it is the next non-space character. On a mismatch pos_ is left just
    // after the skipped whitespace and comments.
    bool TryPunct(char c) {
        SkipSpace();
        if (Peek() != c) return false;
        ++pos_;
        return true;
    }

    void ExpectPunct(char c, const char* context) {
        if (!TryPunct(c)) Fail(line_, std::string("expected '") + c + "' " + context + ", found " + Describe());
    }

    // Takes the longest run of identifier characters, so "float4x4 m" yields "float4x4" and not
    // "float4".
    std::string ExpectIdent(const char* what) {
        SkipSpace();
        if (!IsIdentStart(Peek())) Fail(line_, std::string("expected ") + what + ", found " + Describe());
        size_t start = pos_;
        while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // A name that becomes a GLSL identifier: the prefixes GLSL and the
    // device's prelude use are refused so that a clash is reported here.
    std::string ExpectName(const char* what) {
        // The comma operator skips space first, so line is the name's own line even when the name
        // follows a newline.
        int line = (SkipSpace(), line_);
        std::string name = ExpectIdent(what);
        // Refuses a prefix of gl_, orv_ or ORV_, and a double underscore anywhere, e.g. "my__x".
        // The check is case-sensitive, so "Orv_x" passes.
        if (name.rfind("gl_", 0) == 0 || name.rfind("orv_", 0) == 0 || name.rfind("ORV_", 0) == 0 ||
            name.find("__") != std::string::npos)
            Fail(line, "name '" + name + "' is reserved");
        return name;
    }

    // A value word of a state or an initialiser: an identifier or a number
    // with an optional sign.
    std::string ExpectValueWord(const char* context) {
        SkipSpace();
        size_t start = pos_;
        // A sign is consumed only in front of a number. For "-True" the identifier branch fails
        // its pos_ == start test, the number branch sees no digit, and the word is refused.
        if (Peek() == '-' || Peek() == '+') ++pos_;
        if (IsIdentStart(Peek()) && pos_ == start) {
            while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
        } else if (IsDigit(Peek()) || (Peek() == '.' && IsDigit(Peek(1)))) {
            while (pos_ < text_.size()) {
                char c = text_[pos_];
                // A '+' or '-' continues the word only right after e or E. So "1e-3" is one word,
                // while "1-3" stops at the minus. In a word starting with 0x, the e is a hex
                // digit, so "0x1e-2" stops before the minus.
                bool exponentSign = (c == '-' || c == '+') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E') &&
                                    !(text_.substr(start, 2) == "0x" || text_.substr(start, 2) == "0X");
                if (IsIdentChar(c) || c == '.' || exponentSign)
                    ++pos_;
                else
                    break;
            }
        } else {
            // Rewinds over any sign so that Describe reports the sign itself, e.g. "found '-'".
            pos_ = start;
            Fail(line_, std::string("expected a value ") + context + ", found " + Describe());
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    long ExpectCount() {
        SkipSpace();
        int line = line_;
        std::string word = ExpectValueWord("as array length");
        long n = 0;
        // from_chars reads base 10, must consume the whole word, and takes no leading '+'. So "4"
        // passes, but "0x4", "4.0" and "+4" fail, as does "2048" for being above kMaxArray.
        auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
        if (ec != std::errc() || p != word.data() + word.size() || n < 1 || n > kMaxArray)
            Fail(line, "array length '" + word + "' is not a whole number from 1 to " + std::to_string(kMaxArray));
        return n;
    }

    static bool ParseFloatWord(const std::string& word, float& out) {
        const char* b = word.data();
        const char* e = b + word.size();
        // from_chars refuses a leading '+', so it is dropped here. A lone "+" then fails as an
        // empty number.
        if (b != e && *b == '+') ++b;
        auto [p, ec] = std::from_chars(b, e, out);
        return ec == std::errc() && p == e;
    }

    static bool ParseIntWord(const std::string& word, int32_t& out) {
        const char* b = word.data();
        const char* e = b + word.size();
        if (b != e && *b == '+') ++b;
        long long v = 0;
        std::from_chars_result r;
        // Hex is read only when at least one character follows the 0x. A bare "0x" falls to
        // decimal and fails on the x.
        if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X'))
            r = std::from_chars(b + 2, e, v, 16);
        else
            r = std::from_chars(b, e, v);
        // The range runs from INT32_MIN up to UINT32_MAX so that unsigned bit patterns fit.
        // "0xFFFFFFFF" is 4294967295 and is stored as the int32 -1 with the same bits. "-0x1" is
        // read as decimal, stops after "-0" and is refused.
        if (r.ec != std::errc() || r.ptr != e || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX))
            return false;
        out = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }

    // Every initial value becomes 32 raw bits: float bits for Float parameters, integer bits for
    // the others. The words true and false give 1.0f/0.0f for floats and 1/0 otherwise. For a
    // Float, "0.5" gives the bits of 0.5f.
    uint32_t ConvertInit(const ParamDecl& p, const std::string& word, int line) {
        if (word == "true" || word == "false") {
            if (p.type == ParamType::Float) {
                float f = word == "true" ? 1.f : 0.f;
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                return bits;
            }
            return word == "true" ? 1u : 0u;
        }
        if (p.type == ParamType::Float) {
            float f;
            if (!ParseFloatWord(word, f)) Fail(line, "'" + word + "' is not a number");
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            return bits;
        }
        int32_t v;
        if (!ParseIntWord(word, v)) Fail(line, "'" + word + "' is not a whole number");
        // A Bool keeps only zero or one, so 7 becomes 1. A Bool or Int given "1.0" fails as not a
        // whole number.
        if (p.type == ParamType::Bool) v = v != 0;
        return static_cast<uint32_t>(v);
    }

    void ParseInit(ParamDecl& p) {
        std::vector<std::string> words;
        SkipSpace();
        int line = line_;
        // Either a braced, comma-separated list or one bare word. `{ 2 }` with a single value
        // behaves like `= 2`.
        if (TryPunct('{')) {
            do {
                words.push_back(ExpectValueWord("in the initialiser"));
            } while (TryPunct(','));
            ExpectPunct('}', "after the initialiser");
        } else {
            words.push_back(ExpectValueWord("after '='"));
        }
        size_t total = static_cast<size_t>(p.Components());
        // One value is repeated into every component. Otherwise the count must equal Components()
        // exactly; for a float3, two values fail.
        if (words.size() != 1 && words.size() != total)
            Fail(line, "parameter '" + p.name + "' needs 1 or " + std::to_string(total) + " initial values, found " +
                           std::to_string(words.size()));
        p.init.resize(total);
        for (size_t i = 0; i < total; ++i) p.init[i] = ConvertInit(p, words[words.size() == 1 ? 0 : i], line);
    }

    // Exact, case-sensitive lookup. rows and cols give the shape, so float3 is 1x3, float4x4 is
    // 4x4 and texture 1x1.
    static bool ParseType(const std::string& t, ParamDecl& p) {
        struct Entry {
            const char* name;
            ParamType type;
            int rows, cols;
        };
        static const Entry kTypes[] = {
            {"bool", ParamType::Bool, 1, 1},      {"int", ParamType::Int, 1, 1},
            {"float", ParamType::Float, 1, 1},    {"float2", ParamType::Float, 1, 2},
            {"float3", ParamType::Float, 1, 3},   {"float4", ParamType::Float, 1, 4},
            {"float4x4", ParamType::Float, 4, 4}, {"texture", ParamType::Texture, 1, 1},
        };
        for (const Entry& e : kTypes) {
            if (t == e.name) {
                p.type = e.type;
                p.rows = e.rows;
                p.cols = e.cols;
                return true;
            }
        }
        return false;
    }

    // `{ Name = Value; ... }` of sampler states (the braces are optional as a
    // whole: a texture without them keeps the device's sampler states).
    void ParseSamplerStates(std::vector<StateAssign>& out) {
        // With no opening brace nothing is read, and the caller's following ExpectPunct(';') takes
        // the next token.
        if (!TryPunct('{')) return;
        while (!TryPunct('}')) {
            SkipSpace();
            int line = line_;
            std::string name = ExpectIdent("a sampler state name");
            ExpectPunct('=', "after the sampler state name");
            std::string value = ExpectValueWord("of the sampler state");
            ExpectPunct(';', "after the sampler state");
            StateAssign s;
            std::string error;
            // ResolveSamplerState checks both name and value. Its error is reported at the entry's
            // own line.
            if (!ResolveSamplerState(name, value, s, error)) Fail(line, error);
            s.line = line;
            out.push_back(s);
        }
    }

    void ParseParameter(int line) {
        ParamDecl p;
        p.line = line;
        std::string type = ExpectIdent("a parameter type");
        // Reported at line_, where scanning now stands, rather than at the declaration keyword.
        if (!ParseType(type, p)) Fail(line_, "unknown parameter type '" + type + "'");
        p.name = ExpectName("a parameter name");
        if (TryPunct('[')) {
            // A texture array is refused as soon as its '[' is seen, before the length is read.
            if (p.type == ParamType::Texture) Fail(line_, "a texture parameter cannot be an array");
            p.count = static_cast<int>(ExpectCount());
            ExpectPunct(']', "after the array length");
        }
        // Textures take sampler states and never an initialiser, so `texture T = 1;` fails at
        // ExpectPunct(';').
        if (p.type == ParamType::Texture) {
            ParseSamplerStates(p.samplerStates);
        } else if (TryPunct('=')) {
            ParseInit(p);
        }
        // Non-texture parameters without an initialiser get zero bits, so their init always holds
        // Components() entries. Textures keep init empty.
        if (p.init.empty() && p.type != ParamType::Texture) p.init.assign(p.Components(), 0u);
        ExpectPunct(';', "after the parameter declaration");
        out_->params.push_back(std::move(p));
    }

    void ParseSampler(int line) {
        DeviceSampler s;
        s.line = line;
        s.name = ExpectName("a sampler name");
        std::string word = ExpectIdent("'stage'");
        if (word != "stage") Fail(line_, "expected 'stage' after the sampler name, found '" + word + "'");
        SkipSpace();
        int stageLine = line_;
        std::string word2 = ExpectValueWord("as sampler stage");
        int32_t stage = -1;
        // ParseIntWord also accepts hex, so "stage 0x3" is stage 3. Values outside 0 to 15 are
        // refused.
        if (!ParseIntWord(word2, stage) || stage < 0 || stage > 15)
            Fail(stageLine, "sampler stage '" + word2 + "' is not a whole number from 0 to 15");
        s.stage = static_cast<uint32_t>(stage);
        ParseSamplerStates(s.samplerStates);
        ExpectPunct(';', "after the sampler declaration");
        out_->samplers.push_back(std::move(s));
    }

    // Reads `{ GLSL }`: braces inside the code must balance; comments are
    // skipped while counting so that a brace in a comment does not count.
    ShaderBlock ReadCode(Stage stage, std::string name) {
        // block.line is taken after the opening brace, so it is the brace's line.
        ExpectPunct('{', "to open the GLSL code");
        ShaderBlock block;
        block.stage = stage;
        block.name = std::move(name);
        block.line = line_;
        int openLine = line_;
        size_t start = pos_;
        int depth = 1;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            // A NUL byte is refused here because it would otherwise pass into the stored GLSL
            // text.
            if (c == '\0') Fail(line_, "a NUL byte inside GLSL code");
            if (c == '\n') {
                ++line_;
                ++pos_;
                continue;
            }
            // Comments are skipped while counting braces but still kept in block.code, because
            // code is cut from start to the closing brace.
            if (c == '/' && Peek(1) == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
                continue;
            }
            if (c == '/' && Peek(1) == '*') {
                pos_ += 2;
                while (pos_ < text_.size() && !(text_[pos_] == '*' && Peek(1) == '/')) {
                    if (text_[pos_] == '\n') ++line_;
                    ++pos_;
                }
                // Reported at the opening brace's line, since the comment's own start is not kept.
                if (pos_ >= text_.size()) Fail(openLine, "unterminated comment in GLSL code");
                pos_ += 2;
                continue;
            }
            if (c == '{') ++depth;
            // depth reaches zero only at the matching close. For "if (a) { b; } }" after the
            // opening brace, depth goes 1, 2, 1, 0, and the code stored excludes the outer braces.
            if (c == '}' && --depth == 0) {
                block.code = std::string(text_.substr(start, pos_ - start));
                ++pos_;
                return block;
            }
            ++pos_;
        }
        Fail(openLine, "GLSL code opened here is not closed");
    }

    void ParseNamedBlock(const std::string& kind, int line) {
        Stage stage = kind == "vertex" ? Stage::Vertex : Stage::Fragment;
        std::string name = ExpectName("a shader name");
        // The search ignores stage, so a vertex and a fragment shader cannot share a name.
        for (const ShaderBlock& b : out_->blocks)
            if (b.name == name) Fail(line, "shader '" + name + "' is declared twice");
        out_->blocks.push_back(ReadCode(stage, name));
    }

    // Returns an index into out_->blocks. Names are unique, so a match of the wrong stage fails at
    // once instead of searching on.
    int FindBlock(Stage stage, const std::string& name, int line) {
        for (size_t i = 0; i < out_->blocks.size(); ++i) {
            const ShaderBlock& b = out_->blocks[i];
            if (b.name != name) continue;
            if (b.stage != stage)
                Fail(line, "shader '" + name + "' is not a " + (stage == Stage::Vertex ? "vertex" : "fragment") +
                               " shader");
            return static_cast<int>(i);
        }
        Fail(line, "unknown shader '" + name + "'");
    }

    void ParseShaderRef(PassDecl& pass, const std::string& kind, int line) {
        Stage stage = kind == "vertex" ? Stage::Vertex : Stage::Fragment;
        // A negative slot means no shader yet, which is also what the completeness check in
        // ParsePass tests for.
        int& slot = stage == Stage::Vertex ? pass.vertex : pass.fragment;
        if (slot >= 0) Fail(line, "pass has two " + kind + " shaders");
        if (TryPunct('=')) {
            // ExpectIdent is used here and not ExpectName, so a reserved-looking name just fails
            // the lookup as an unknown shader.
            std::string name = ExpectIdent("a shader name");
            ExpectPunct(';', "after the shader name");
            slot = FindBlock(stage, name, line);
        } else {
            // An inline block is appended unnamed, and the pass refers to it by its index like a
            // named one.
            out_->blocks.push_back(ReadCode(stage, {}));
            slot = static_cast<int>(out_->blocks.size() - 1);
        }
    }

    void ParsePass(TechniqueDecl& tech, int line) {
        PassDecl pass;
        pass.line = line;
        SkipSpace();
        // The pass name is optional. Unnamed passes are never compared, so any number of them may
        // share a technique.
        if (IsIdentStart(Peek())) pass.name = ExpectIdent("a pass name");
        for (const PassDecl& other : tech.passes)
            if (!pass.name.empty() && other.name == pass.name)
                Fail(line, "pass '" + pass.name + "' is declared twice in technique '" + tech.name + "'");
        ExpectPunct('{', "to open the pass");
        while (!TryPunct('}')) {
            SkipSpace();
            int itemLine = line_;
            // Inside a pass only vertex and fragment are keywords. Every other word is taken as a
            // render state name and checked by ResolveRenderState.
            std::string word = ExpectIdent("a render state, 'vertex' or 'fragment'");
            if (word == "vertex" || word == "fragment") {
                ParseShaderRef(pass, word, itemLine);
                continue;
            }
            ExpectPunct('=', "after the render state name");
            std::string value = ExpectValueWord("of the render state");
            ExpectPunct(';', "after the render state");
            StateAssign s;
            std::string error;
            if (!ResolveRenderState(word, value, s, error)) Fail(itemLine, error);
            s.line = itemLine;
            pass.states.push_back(s);
        }
        // Both shaders are required, and the error points at the pass keyword's line.
        if (pass.vertex < 0 || pass.fragment < 0)
            Fail(line,
                 "pass '" + pass.name + "' of technique '" + tech.name + "' needs a vertex and a fragment shader");
        tech.passes.push_back(std::move(pass));
    }

    void ParseTechnique(int line) {
        TechniqueDecl tech;
        tech.line = line;
        tech.name = ExpectIdent("a technique name");
        // Technique names are compared exactly and read with ExpectIdent, so the reserved-prefix
        // rule does not apply to them.
        for (const TechniqueDecl& t : out_->techniques)
            if (t.name == tech.name) Fail(line, "technique '" + tech.name + "' is declared twice");
        ExpectPunct('{', "to open the technique");
        while (!TryPunct('}')) {
            SkipSpace();
            int passLine = line_;
            std::string word = ExpectIdent("'pass'");
            if (word != "pass")
                Fail(passLine, "expected 'pass' in technique '" + tech.name + "', found '" + word + "'");
            ParsePass(tech, passLine);
        }
        out_->techniques.push_back(std::move(tech));
    }

    // Parameters and samplers share one GLSL namespace.
    void CheckNames() {
        // Pointers into out_->params and out_->samplers stay valid because neither vector changes
        // during the check. The pairwise loop reports the later of two equal names.
        std::vector<std::pair<const std::string*, int>> names;
        for (const ParamDecl& p : out_->params) names.push_back({&p.name, p.line});
        for (const DeviceSampler& s : out_->samplers) names.push_back({&s.name, s.line});
        for (size_t i = 0; i < names.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (*names[i].first == *names[j].first)
                    Fail(names[i].second, "'" + *names[i].first + "' is declared twice");
    }

    // A view only: the parsed text must outlive the Parser. ParseEffect builds a temporary Parser,
    // so the text need last only for that call.
    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    EffectDesc* out_ = nullptr;
};

}  // namespace

// out is reset both before parsing and on failure, so false always leaves an empty EffectDesc and
// error set to "line N: message". On success error is left as it was. Exceptions other than
// ParseError pass through.
bool ParseEffect(std::string_view text, EffectDesc& out, std::string& error) {
    out = EffectDesc{};
    try {
        Parser(text).ParseFile(out);
        return true;
    } catch (const ParseError& e) {
        error = "line " + std::to_string(e.line) + ": " + e.message;
        out = EffectDesc{};
        return false;
    }
}

}  // namespace orv::d3dx9::fx
