// The folder tree's remembered place, read back from the user's settings at start.
#include "fuzz/fuzz_target.h"

#include "browser/folders/folder_tree.h"
#include "foundation/text/utf8_text.h"

#include <cstdlib>

WOC_FUZZ_TARGET(node_path)
{
    const QString text = woc::Utf8ToWide(woc::fuzz::InputBytes(data, size), true);
    const QStringList captions = woc::DecodeNodePath(text);
    // What is read is written back so that it reads the same.
    if (woc::DecodeNodePath(woc::EncodeNodePath(captions)) != captions)
        std::abort();
    return 0;
}
