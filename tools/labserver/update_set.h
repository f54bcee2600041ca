#pragma once
// The update side of the lab server: the update set (which archives bring which files up to
// date) and the answer to a client's update request.
//
// The update set is a text file, one entry a line, fields separated by tabs, "#" lines ignored:
//
//   operator  <operator text>                       accepted operator (several lines allowed)
//   root      <key>  <folder>                       the server's current files of a folder key
//                                                    (a relative folder is taken from the file's)
//   package   <kind>  <archive>  <key>  <files>  [<group id>  <group description>  <title>
//             <description>  <selected>  <preview address>]
//
// <kind> is "direct", "indirect" or "optional"; <files> are paths below the key's folder with
// "/" between parts, separated by ",". A package is offered when the client lists any of its
// files with another digest, or not at all. The archive's size and digest are those of the
// file "archives/<archive>" beside the set file, 0 and the digest of no data while it is missing.
//
//   digest    <archive>  <md5>                      the digest the answer states for the archive
//                                                    instead of its own (a test of a damaged download)
//   size      <archive>  <bytes>                    the size the answer states for the archive
//                                                    instead of its own (a test of an archive larger
//                                                    than declared)
//   delay     <archive>  <milliseconds>             the archive is served that much later (a test of
//                                                    a cancel during a download)
//
// The answer's result code is 1 for an operator the set does not know.
//
// The archives are served by GET /update/<name>: the file "archives/<name>" beside the set file
// when it exists (also preview pictures and hand-made archives), else, for a package's archive,
// a zip (stored, no compression, fixed times) of the package's current files under their paths.

#include <map>
#include <string>
#include <vector>

namespace woc::labserver {

struct TUpdatePackage {
    std::string Kind;
    std::string Archive;
    std::string Root;
    std::vector<std::string> Files;
    std::string GroupId;
    std::string GroupDescription;
    std::string Title;
    std::string Description;
    std::string Selected = "0";
    std::string PreviewUrl;
};

struct TUpdateSet {
    std::vector<std::string> Operators;
    std::map<std::string, std::string> Roots; // key -> folder
    std::map<std::string, std::string> StatedDigests; // archive -> digest the answer states
    std::map<std::string, std::string> StatedSizes;   // archive -> size the answer states
    std::map<std::string, int> Delays;                // archive -> milliseconds before serving
    std::vector<TUpdatePackage> Packages;
    std::string ArchiveFolder;
};

// Reads the set file; false with a message when it cannot be read or a line is malformed.
bool ReadUpdateSet(const std::string& fileName, TUpdateSet& set, std::string& error);

// What a request names: the operator and the client's digests by "key\path\name".
struct TUpdateRequestFiles {
    std::string Operator;
    std::map<std::string, std::string> Digests;
};
// Reads an update request (ISO-8859-1 with character references, or UTF-8 when it says so);
// names are taken as UTF-8. False when it is no update request.
bool ReadUpdateRequestFiles(const std::string& request, TUpdateRequestFiles& files);

// The answer document (UTF-8).
std::string AnswerUpdateRequest(const TUpdateSet& set, const std::string& request);

// The bytes served for an archive or preview name (a plain file name only); false when there is
// none.
bool UpdateArchiveBytes(const TUpdateSet& set, const std::string& name, std::string& bytes);
// A stored zip of the named files (entry name -> content), in that order.
std::string MakeStoredZip(const std::vector<std::pair<std::string, std::string>>& entries);

// The lower-case hexadecimal MD5 digest of a file; the digest of no data when it cannot be read.
std::string FileMD5(const std::string& fileName);
std::string BytesMD5(const std::string& bytes);

} // namespace woc::labserver
