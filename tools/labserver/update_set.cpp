/*
 * Reads a demo update set from a tab-separated text file and answers update requests from it. A
 * request is scanned into an operator and a map from wire path to MD5; each package with a file
 * whose digest is absent or different there is offered in the answer. The size and digest offered
 * come from the same archive bytes that a download gets, unless the set states others. Archives
 * are read from a folder beside the set file or built on demand as uncompressed ZIPs. The
 * functions keep no state between calls, so callers pass the set in each time.
 */
#include "update_set.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace woc::labserver {

namespace {

// Keeps empty fields, so that positions stay meaningful: "a,,b," gives a, an empty field, b and an
// empty field. Empty text gives no fields at all, so a package with an empty file list has no
// files.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    // getline reports no field after a final separator, so the empty last one is added here.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// The lead byte tells the length and each further byte carries six bits: 0xE9 becomes C3 A9, and
// 0x20AC becomes E2 82 AC. Codes from 0x110000 up lie outside Unicode and append nothing.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x110000) {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Text of the request as UTF-8: Latin-1 bytes widened (unless the request is UTF-8), the five
// entities and character references resolved.
std::string DecodeText(const std::string& text, bool latin1)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c != '&') {
            // A Latin-1 byte has the same value as its Unicode code point, so it can be encoded
            // directly. In a UTF-8 request the bytes are copied as they are.
            if (latin1 && c >= 0x80)
                AppendUtf8(out, c);
            else
                out += static_cast<char>(c);
            continue;
        }
        const size_t end = text.find(';', i);
        // An ampersand with no semicolon anywhere after it cannot start an entity and stays as
        // text.
        if (end == std::string::npos) {
            out += '&';
            continue;
        }
        const std::string entity = text.substr(i + 1, end - i - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string digits = entity.substr(hex ? 2 : 1);
            uint32_t code = 0;
            // Seven digits at most keep the code within 32 bits, in hex (28 bits) as in decimal
            // (9999999). Longer input may wrap in the loop below, but the result is then not used.
            bool valid = !digits.empty() && digits.size() <= 7;
            for (const char d : digits) {
                // For &#xE9; the digits give 14 and 9, so the code is 14 * 16 + 9 = 233. Letters
                // count only in a hex reference; any other character gives -1 and makes the whole
                // reference invalid.
                const int value = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                                  : hex && std::isxdigit(static_cast<unsigned char>(d))
                                      ? std::tolower(static_cast<unsigned char>(d)) - 'a' + 10
                                      : -1;
                valid = valid && value >= 0;
                code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value < 0 ? 0 : value);
            }
            // An invalid reference leaves nothing in the output.
            if (valid)
                AppendUtf8(out, code);
        } else {
            // An unknown entity is kept whole, with its ampersand and semicolon.
            out += text.substr(i, end - i + 1);
        }
        // Continues at the semicolon, which the loop's increment then steps over.
        i = end;
    }
    return out;
}

// The attributes of a start tag's text (after its name).
std::map<std::string, std::string> Attributes(const std::string& tag, bool latin1)
{
    std::map<std::string, std::string> attributes;
    size_t i = 0;
    // Each turn takes one name, equals sign and quoted value. Where that pattern breaks off, the
    // attributes found so far are returned.
    while (i < tag.size()) {
        const size_t eq = tag.find('=', i);
        if (eq == std::string::npos)
            break;
        // The slash counts as a separator too, so the end of a self-closing tag does not become
        // part of a name.
        const size_t nameStart = tag.find_first_not_of(" \t\r\n/", i);
        if (nameStart == std::string::npos || nameStart > eq)
            break;
        std::string name = tag.substr(nameStart, eq - nameStart);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
            name.pop_back();
        const size_t quote = tag.find_first_of("\"'", eq);
        if (quote == std::string::npos)
            break;
        // The value ends at the same kind of quote that opened it, so the other kind may stand
        // inside. A repeated attribute keeps its last value.
        const size_t close = tag.find(tag[quote], quote + 1);
        if (close == std::string::npos)
            break;
        attributes[name] = DecodeText(tag.substr(quote + 1, close - quote - 1), latin1);
        i = close + 1;
    }
    return attributes;
}

// Leaves apostrophes alone, so attributes built with it must use double quotes, as those in this
// answer do.
std::string Escape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Gives the key under which ReadUpdateRequestFiles stores a client's digest, so both must build it
// alike: root "app" and path "data/x.bin" give app\data\x.bin. Another separator on either side
// would make every file look outdated.
std::string WirePath(const std::string& key, const std::string& path)
{
    std::string wire = key + '\\' + path;
    for (char& c : wire) {
        if (c == '/')
            c = '\\';
    }
    return wire;
}

// Describes the archive as a download would deliver it, so the client can check what it gets. A
// size or digest stated in the set replaces the computed one, which lets a set announce values
// that differ from the bytes.
std::string FileEntry(const TUpdateSet& set, const TUpdatePackage& package)
{
    std::string bytes;
    // When no archive can be had, bytes is left empty, and the entry shows size 0 and the digest
    // of no data.
    UpdateArchiveBytes(set, package.Archive, bytes);
    const auto stated = set.StatedDigests.find(package.Archive);
    const std::string digest = stated != set.StatedDigests.end() ? stated->second : BytesMD5(bytes);
    const auto statedSize = set.StatedSizes.find(package.Archive);
    const std::string size =
        statedSize != set.StatedSizes.end() ? statedSize->second : std::to_string(bytes.size());
    return "<file root=\"" + Escape(package.Root) + "\" name=\"" + Escape(package.Archive) + "\" size=\"" + size
           + "\" md5=\"" + digest + "\" type=\"zip\"/>";
}

bool ReadWholeFile(const std::string& fileName, std::string& bytes)
{
    std::error_code error;
    // The error_code overload returns false for a missing file instead of throwing, and folders
    // are turned away here as well.
    if (!std::filesystem::is_regular_file(fileName, error))
        return false;
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream stream;
    // Copying an empty file sets the fail bit of the string stream. The stream is therefore not
    // tested, and an empty file counts as read, with empty bytes.
    stream << file.rdbuf();
    bytes = stream.str();
    return true;
}

// The checksum ZIP requires, computed bit by bit without a table, lowest bit first. Empty data
// gives 0, and the text 123456789 gives 0xCBF43926.
uint32_t Crc32(const std::string& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<uint8_t>(c);
        // The mask 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// ZIP stores numbers with the low byte first. Bits above the lower 16 are dropped.
void Put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Writes lowercase and keeps leading zeros, so 0x0A becomes 0a. AnswerUpdateRequest compares
// digests as plain text, so a client has to send lowercase too.
std::string DigestHex(const unsigned char* digest, unsigned int length)
{
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

} // namespace

// Hashes in blocks, so a large file is not held in memory. A missing file or a folder gives the
// digest of no data, not an error.
std::string FileMD5(const std::string& fileName)
{
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
    std::ifstream file(fileName, std::ios::binary);
    if (file && !std::filesystem::is_directory(fileName)) {
        char buffer[65536];
        // The last, short block makes read fail but still leaves its bytes in the buffer, hence
        // the test of gcount: 70000 bytes come as 65536 and then 4464.
        while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
            EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(file.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return DigestHex(digest, length);
}

std::string BytesMD5(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    return DigestHex(digest, length);
}

// Each entry gets a local header followed by its data and a record in the central directory, which
// together with an end record closes the archive. Sizes and offsets have 32 bits, the entry count
// and name lengths 16, so the contents must stay within those limits.
std::string MakeStoredZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Version 2.0, no flags, method 0 (stored), time 00:00 and date 1980-01-01, Unix-made with
    // mode 0644, so that the same files always give the same bytes and digest.
    std::string local;
    std::string central;
    for (const auto& [name, data] : entries) {
        // Taken before the header is appended, so it points at the header itself. With a first
        // entry a.txt of 10 bytes, the second starts at 30 + 5 + 10 = 45.
        const uint32_t offset = static_cast<uint32_t>(local.size());
        const uint32_t crc = Crc32(data);
        const uint32_t size = static_cast<uint32_t>(data.size());
        // The order and width of these fields are fixed by the ZIP format. Size appears twice, as
        // packed and unpacked size, which are equal for stored data.
        Put32(local, 0x04034b50); Put16(local, 20); Put16(local, 0); Put16(local, 0); Put16(local, 0);
        // The date packs years since 1980, month and day: 0 << 9 | 1 << 5 | 1 is 0x21.
        Put16(local, 0x21); Put32(local, crc); Put32(local, size); Put32(local, size);
        Put16(local, static_cast<uint32_t>(name.size())); Put16(local, 0);
        local += name;
        local += data;
        // The high byte 3 marks the entry as made on Unix. Only then do readers take the upper
        // half of the external attributes, set below, as the file mode.
        Put32(central, 0x02014b50); Put16(central, (3u << 8) | 20u); Put16(central, 20); Put16(central, 0);
        Put16(central, 0); Put16(central, 0); Put16(central, 0x21); Put32(central, crc); Put32(central, size);
        Put32(central, size); Put16(central, static_cast<uint32_t>(name.size())); Put16(central, 0);
        Put16(central, 0); Put16(central, 0); Put16(central, 0); Put32(central, 0100644u << 16);
        Put32(central, offset);
        central += name;
    }
    // The local part comes first, so the offsets recorded in it hold for the whole archive, and
    // its size is where the central directory starts.
    std::string out = local + central;
    Put32(out, 0x06054b50); Put16(out, 0); Put16(out, 0);
    Put16(out, static_cast<uint32_t>(entries.size())); Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size())); Put32(out, static_cast<uint32_t>(local.size())); Put16(out, 0);
    return out;
}

// Serves both the downloads and FileEntry, so the announced digest and the delivered bytes come
// from one source. On false, bytes is empty.
bool UpdateArchiveBytes(const TUpdateSet& set, const std::string& name, std::string& bytes)
{
    bytes.clear();
    // The name may come straight from a requested address. Separators, a colon and the dot names
    // are refused, so it can only mean an entry directly in the archive folder.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
        return false;
    // A ready file in the archive folder wins over building one from the package's files.
    if (ReadWholeFile(set.ArchiveFolder + "/" + name, bytes))
        return true;
    for (const TUpdatePackage& package : set.Packages) {
        // The first package with this archive name decides; if its root is unknown or one of its
        // files cannot be read, later packages are not tried.
        if (package.Archive != name)
            continue;
        const auto root = set.Roots.find(package.Root);
        if (root == set.Roots.end())
            return false;
        std::vector<std::pair<std::string, std::string>> entries;
        for (const std::string& path : package.Files) {
            std::string data;
            if (!ReadWholeFile(root->second + "/" + path, data))
                return false;
            entries.emplace_back(path, std::move(data));
        }
        bytes = MakeStoredZip(entries);
        return true;
    }
    return false;
}

bool ReadUpdateSet(const std::string& fileName, TUpdateSet& set, std::string& error)
{
    std::ifstream file(fileName);
    if (!file) {
        error = "cannot read " + fileName;
        return false;
    }
    const std::filesystem::path base = std::filesystem::absolute(fileName).parent_path();
    // Clears what an earlier read left behind. A file that cannot be opened leaves the set
    // untouched, while an error in a later line leaves it partly filled.
    set = TUpdateSet();
    set.ArchiveFolder = (base / "archives").string();
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        // getline leaves the carriage return of a CRLF line ending, which would otherwise stick to
        // the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = Split(line, '\t');
        // There is a first field in every case, because empty lines were skipped above.
        const std::string& kind = fields[0];
        if (kind == "operator" && fields.size() == 2) {
            set.Operators.push_back(fields[1]);
        } else if (kind == "delay" && fields.size() == 3) {
            set.Delays[fields[1]] = std::atoi(fields[2].c_str());
        } else if (kind == "size" && fields.size() == 3) {
            set.StatedSizes[fields[1]] = fields[2];
        } else if (kind == "digest" && fields.size() == 3) {
            set.StatedDigests[fields[1]] = fields[2];
        } else if (kind == "root" && fields.size() == 3) {
            const std::filesystem::path folder(fields[2]);
            // A relative root counts from the folder of the set file, not from the working
            // directory: with the set in /lab/set, ../app becomes /lab/app. The path is tidied as
            // text only, so the folder need not exist yet.
            set.Roots[fields[1]] = (folder.is_absolute() ? folder : base / folder).lexically_normal().string();
        } else if (kind == "package" && fields.size() >= 5
                   && (fields[1] == "direct" || fields[1] == "indirect" || fields[1] == "optional")) {
            TUpdatePackage package;
            package.Kind = fields[1];
            package.Archive = fields[2];
            package.Root = fields[3];
            package.Files = Split(fields[4], ',');
            if (package.Kind == "optional") {
                // An optional package needs ten fields, the kind and those up to the selected
                // value; an eleventh, the preview address, may follow.
                if (fields.size() < 10) {
                    error = fileName + ":" + std::to_string(number) + ": an optional package needs its group and item";
                    return false;
                }
                package.GroupId = fields[5];
                package.GroupDescription = fields[6];
                package.Title = fields[7];
                package.Description = fields[8];
                package.Selected = fields[9];
                if (fields.size() > 10)
                    package.PreviewUrl = fields[10];
            }
            set.Packages.push_back(std::move(package));
        } else {
            // A known kind with the wrong number of fields ends up here as well. The number counts
            // comments and empty lines too, so it matches the line in an editor.
            error = fileName + ":" + std::to_string(number) + ": unknown entry";
            return false;
        }
    }
    return true;
}

// Scans for tags one after another without building a tree. The digests and the operator are
// filled in as they are met, and the result only tells whether an update_request tag was among
// them.
bool ReadUpdateRequestFiles(const std::string& request, TUpdateRequestFiles& files)
{
    const size_t declEnd = request.find("?>");
    const std::string declaration = request.substr(0, declEnd == std::string::npos ? 0 : declEnd);
    // A request counts as Latin-1 unless its XML declaration names UTF-8, so one without a
    // declaration is Latin-1 too. Names become UTF-8 either way.
    const bool latin1 = declaration.find("UTF-8") == std::string::npos && declaration.find("utf-8") == std::string::npos;
    bool isRequest = false;
    std::string dirKey;
    size_t i = 0;
    while ((i = request.find('<', i)) != std::string::npos) {
        const size_t end = request.find('>', i);
        if (end == std::string::npos)
            break;
        std::string tag = request.substr(i + 1, end - i - 1);
        i = end + 1;
        // Closing tags are skipped, so a dir stays in force for the file tags after it until the
        // next dir replaces it.
        if (tag.empty() || tag[0] == '?' || tag[0] == '!' || tag[0] == '/')
            continue;
        const size_t nameEnd = tag.find_first_of(" \t\r\n/");
        const std::string name = tag.substr(0, nameEnd);
        const std::string rest = nameEnd == std::string::npos ? std::string() : tag.substr(nameEnd);
        if (name == "update_request") {
            isRequest = true;
        } else if (name == "operator") {
            // The operator is the text between this tag and the next one.
            const size_t textEnd = request.find('<', i);
            files.Operator = DecodeText(request.substr(i, textEnd - i), latin1);
        } else if (name == "dir") {
            const auto attributes = Attributes(rest, latin1);
            const auto root = attributes.find("root");
            const auto folder = attributes.find("name");
            // Root app with name data gives app\data, and a file x.bin in it app\data\x.bin, the
            // form WirePath produces. Without a name the files lie directly under the root.
            dirKey = root == attributes.end() ? std::string() : root->second;
            if (folder != attributes.end() && !folder->second.empty())
                dirKey += '\\' + folder->second;
        } else if (name == "file") {
            const auto attributes = Attributes(rest, latin1);
            const auto file = attributes.find("name");
            const auto md5 = attributes.find("md5");
            // A file without a name or a digest is not recorded, so the answer treats it as one
            // the client does not have.
            if (file != attributes.end() && md5 != attributes.end())
                files.Digests[dirKey + '\\' + file->second] = md5->second;
        }
    }
    return isRequest;
}

// Answers result 1002 when the text is no update request, 1 when the set does not list the
// operator, and 0 otherwise, followed by the packages to fetch.
std::string AnswerUpdateRequest(const TUpdateSet& set, const std::string& request)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update_answer>";
    TUpdateRequestFiles client;
    if (!ReadUpdateRequestFiles(request, client))
        return head + "<result code=\"1002\"/></update_answer>\n";
    // A set without operator lines knows nobody, so each request then gets result 1.
    bool known = false;
    for (const std::string& op : set.Operators)
        known = known || op == client.Operator;
    if (!known)
        return head + "<result code=\"1\"/></update_answer>\n";

    std::string indirect;
    std::string direct;
    // Optional packages by group, groups in the order of their first package.
    std::vector<std::string> groupOrder;
    std::map<std::string, std::string> groupItems;
    std::map<std::string, std::string> groupDescriptions;
    for (const TUpdatePackage& package : set.Packages) {
        const auto root = set.Roots.find(package.Root);
        // One missing or changed file is enough to offer the whole package. A package without
        // files stays false here and is never offered.
        bool outdated = false;
        for (const std::string& path : package.Files) {
            // An unknown root gives an empty text, which no computed digest equals, so the package
            // counts as outdated.
            const std::string current = root == set.Roots.end() ? std::string() : FileMD5(root->second + "/" + path);
            const auto listed = client.Digests.find(WirePath(package.Root, path));
            outdated = outdated || listed == client.Digests.end() || listed->second != current;
        }
        if (!outdated)
            continue;
        const std::string entry = FileEntry(set, package);
        if (package.Kind == "indirect") {
            indirect += entry;
        } else if (package.Kind == "direct") {
            direct += entry;
        } else {
            // Tested before the append below creates the group's entry. The first offered package
            // of a group fixes its place and its description; descriptions in later ones are not
            // used.
            if (!groupItems.count(package.GroupId)) {
                groupOrder.push_back(package.GroupId);
                groupDescriptions[package.GroupId] = package.GroupDescription;
            }
            groupItems[package.GroupId] += "<item title=\"" + Escape(package.Title) + "\" description=\""
                                           + Escape(package.Description) + "\" selected=\"" + Escape(package.Selected)
                                           + "\" preview_url=\"" + Escape(package.PreviewUrl) + "\">" + entry
                                           + "</item>";
        }
    }
    std::string answer = head + "<result code=\"0\"/>";
    // Sections without packages are left out, so a client that is up to date gets result 0 and
    // nothing else.
    if (!indirect.empty())
        answer += "<indirect>" + indirect + "</indirect>";
    if (!direct.empty())
        answer += "<direct>" + direct + "</direct>";
    if (!groupOrder.empty()) {
        answer += "<optional>";
        // Goes by groupOrder because the map would sort the groups by id.
        for (const std::string& id : groupOrder)
            answer += "<group id=\"" + Escape(id) + "\" description=\"" + Escape(groupDescriptions[id]) + "\">"
                      + groupItems[id] + "</group>";
        answer += "</optional>";
    }
    return answer + "</update_answer>\n";
}

} // namespace woc::labserver
