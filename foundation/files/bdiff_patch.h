#pragma once
// The binary patch applier of the online update: rebuilds a file from an old file (the source)
// and a patch in the BDIFF format, and proves by MD5 digests that the source is the one the patch
// was made for and that the result is the file the patch describes.
//
// Format (numbers big-endian): "BDIFF", version byte 'a', 4-byte buffer size (the largest block
// length of the commands), then commands up to the end. A command byte's top two bits select
// copy from the source (00: offset, length), add literal bytes (10: length, bytes) or a digest
// (01: n = 0 the source's, n = 1 the result's); its low six bits n give the length n + 5, or 0
// when a 4-byte length follows.
//
// Patches come from the network: every offset and length is checked against the source, the
// patch and the header's buffer size, and the sizes are capped.

#include <QString>

#include <stdexcept>

namespace woc {

class EBinaryDiffError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the result file (created or overwritten). Raises EBinaryDiffError with "Not a bdiff
// file", "Diff file <c> version is not supported.", "Error in diff file" (followed by what is
// wrong for a command that reaches outside the source, the patch or the limits), "Wrong source
// file" or "File corrupted!" (the result then stays on disk; write it under a temporary name).
void ApplyBinaryDiff(const QString& sourceFile, const QString& patchFile, const QString& resultFile);

} // namespace woc
