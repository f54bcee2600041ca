// woc_isoextract IMAGE [FOLDER]: reads the ISO image through libisofs and prints its volume id
// ("volume <id>") and then every entry of its tree, a line each: "d <path>" for a folder,
// "f <bytes> <path>" for a file, in tree order. With FOLDER (which must exist) every file is
// copied out below it under its path. Exit code 0 when the whole image was read, 1 otherwise,
// with the reason on standard error.
#define LIBISOFS_WITHOUT_LIBBURN 1
#include <cstdint>
#include <sys/types.h>
extern "C" {
#include <libisofs/libisofs.h>
}

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

bool Fail(const std::string& text)
{
    std::fprintf(stderr, "woc_isoextract: %s\n", text.c_str());
    return false;
}

bool CopyOut(IsoFile* file, const fs::path& target)
{
    IsoStream* stream = iso_file_get_stream(file);
    if (stream == nullptr || iso_stream_open(stream) < 0)
        return Fail("cannot open " + target.string() + " in the image");
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    bool ok = static_cast<bool>(out);
    char buffer[65536];
    int n = 0;
    while (ok && (n = iso_stream_read(stream, buffer, sizeof buffer)) > 0)
        ok = static_cast<bool>(out.write(buffer, n));
    iso_stream_close(stream);
    if (n < 0)
        return Fail("cannot read " + target.string() + " from the image");
    return ok || Fail("cannot write " + target.string());
}

// Prints (and copies out) the entries below `dir`; false at the first failure.
bool Walk(IsoDir* dir, const std::string& prefix, const fs::path* folder)
{
    IsoDirIter* iter = nullptr;
    if (iso_dir_get_children(dir, &iter) < 0)
        return Fail("cannot list " + prefix);
    bool ok = true;
    IsoNode* node = nullptr;
    while (ok && iso_dir_iter_next(iter, &node) == 1) {
        const std::string name = iso_node_get_name(node);
        // Names come from the image: nothing may climb out of the target folder.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
            ok = Fail("a bad name in the image below " + prefix);
            break;
        }
        const std::string path = prefix + name;
        if (ISO_NODE_IS_DIR(node)) {
            std::printf("d %s\n", path.c_str());
            std::error_code error;
            if (folder != nullptr && !fs::is_directory(*folder / path) && !fs::create_directory(*folder / path, error))
                ok = Fail("cannot make " + (*folder / path).string());
            if (ok)
                ok = Walk(reinterpret_cast<IsoDir*>(node), path + "/", folder);
        } else if (ISO_NODE_IS_FILE(node)) {
            auto* file = reinterpret_cast<IsoFile*>(node);
            std::printf("f %lld %s\n", static_cast<long long>(iso_file_get_size(file)), path.c_str());
            if (folder != nullptr)
                ok = CopyOut(file, *folder / path);
        }
    }
    iso_dir_iter_free(iter);
    return ok;
}

bool Extract(const char* image_path, const fs::path* folder)
{
    IsoImage* image = nullptr;
    IsoDataSource* source = nullptr;
    IsoReadOpts* opts = nullptr;
    bool ok = iso_image_new("read", &image) >= 0 && iso_data_source_new_from_file(image_path, &source) >= 0 &&
              iso_read_opts_new(&opts, 0) >= 0;
    if (!ok)
        Fail(std::string("cannot open ") + image_path);
    if (ok && iso_image_import(image, source, opts, nullptr) < 0)
        ok = Fail(std::string("no ISO image: ") + image_path);
    if (ok) {
        const char* volume = iso_image_get_volume_id(image);
        std::printf("volume %s\n", volume != nullptr ? volume : "");
        ok = Walk(iso_image_get_root(image), "", folder);
    }
    if (opts != nullptr)
        iso_read_opts_free(opts);
    if (source != nullptr)
        iso_data_source_unref(source);
    if (image != nullptr)
        iso_image_unref(image);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: woc_isoextract IMAGE [FOLDER]\n");
        return 2;
    }
    std::error_code error;
    const fs::path folder = argc == 3 ? fs::path(argv[2]) : fs::path();
    if (argc == 3 && !fs::is_directory(folder, error)) {
        std::fprintf(stderr, "woc_isoextract: no folder %s\n", argv[2]);
        return 2;
    }
    if (iso_init() < 0) {
        std::fprintf(stderr, "woc_isoextract: libisofs does not start\n");
        return 1;
    }
    const bool ok = Extract(argv[1], argc == 3 ? &folder : nullptr);
    iso_finish();
    return ok ? 0 : 1;
}
