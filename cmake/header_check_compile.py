#!/usr/bin/env python3
"""The compiler launcher of the header checks.

A header check proves that a header compiles on its own, which the compiler's front end decides:
the unit is only checked (no code, no debug information, no sanitizer instrumentation), and an
empty object stands for it so that the build knows the check is done.

Most of a check's time is the parse of the Qt and standard headers the header includes. A
precompiled header of outside headers takes that away, and keeps the check's meaning when every
file the precompiled header reads is one the checked header reads too: then it brings in nothing
the header does not include itself. So the header's own include closure is listed first (which
also gives the build its dependency file), and the largest precompiled header whose closure lies
inside it is used; a header that includes less is checked in full. Precompiled headers are made
once per set of compiler flags, on first use, under a lock, and made again when an outside header
they read has changed.
"""
import fcntl
import hashlib
import json
import os
import subprocess
import sys

# Candidate precompiled headers, the largest first. They name Qt's own header files rather than
# its forwarding headers (<QString>), since a header may reach Qt's strings through either.
CANDIDATES = [
    ["qwidget.h", "qimage.h"],
    ["qobject.h", "qimage.h"],
    ["qimage.h"],
    ["qobject.h"],
    ["qstring.h"],
]

def split_arguments(argv):
    """The compiler command without its output, dependency and code-generation options; the
    source, the object and the dependency file's target and path."""
    args = []
    source = out = dep_file = dep_target = None
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg in ("-o", "-MF", "-MT", "-MQ", "-c"):
            value = argv[i + 1] if i + 1 < len(argv) else None
            if arg == "-o":
                out = value
            elif arg == "-MF":
                dep_file = value
            elif arg in ("-MT", "-MQ"):
                dep_target = value
            else:
                source = value
            i += 2
            continue
        if arg in ("-MD", "-MMD") or arg.startswith("-fsanitize") or arg in (
                "-fno-omit-frame-pointer", "-g", "-gz") or (arg.startswith("-g") and arg[2:].isdigit()) \
                or arg.startswith("-gz="):
            i += 1
            continue
        args.append(arg)
        i += 1
    return args, source, out, dep_file, dep_target


def closure(compiler_args, source):
    """The files the source reads, in the compiler's dependency syntax and as a set."""
    r = subprocess.run(compiler_args + ["-M", source], capture_output=True, text=True)
    if r.returncode != 0:
        return None, None
    text = r.stdout
    files = text.replace("\\\n", " ").split()[1:]
    return text, set(files)


def pch_for(compiler_args, folder, names):
    """The path of the precompiled header of `names` (made if missing or stale) and its closure."""
    stem = os.path.join(folder, "_".join(n.replace(".h", "") for n in names))
    header = stem + ".h"
    gch = header + ".gch"
    info = stem + ".json"
    with open(stem + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            with open(info, encoding="utf-8") as f:
                files = json.load(f)
            made = os.path.getmtime(gch)
            if all(os.path.getmtime(p) <= made for p in files):
                return header, set(files)
        except (OSError, ValueError):
            pass
        with open(header, "w", encoding="utf-8") as f:
            f.write("".join("#include <%s>\n" % n for n in names))
        _, files = closure(compiler_args, header)
        if files is None:
            return None, None
        files.discard(header)
        tmp = gch + ".%d" % os.getpid()
        r = subprocess.run(compiler_args + ["-x", "c++-header", header, "-o", tmp],
                           capture_output=True)
        if r.returncode != 0:
            return None, None
        os.replace(tmp, gch)
        with open(info, "w", encoding="utf-8") as f:
            json.dump(sorted(files), f)
        return header, files


def main():
    args, source, out, dep_file, dep_target = split_arguments(sys.argv[1:])
    digest = hashlib.sha1("\0".join(args).encode()).hexdigest()[:16]
    # The build runs its commands in the build folder.
    folder = os.path.join(os.getcwd(), "header_check_pch", digest)
    deps, files = closure(args, source)
    if deps is None:
        # The header does not even preprocess: the full check says why.
        return subprocess.run(args + ["-fsyntax-only", source]).returncode
    chosen = None
    os.makedirs(folder, exist_ok=True)
    for names in CANDIDATES:
        # Only candidates whose named headers the checked header reads can fit.
        header, pch_files = pch_for(args, folder, names) if all(
            any(f.endswith("/" + n) for f in files) for n in names) else (None, None)
        if header and pch_files <= files:
            chosen = header
            break
    command = list(args)
    if chosen:
        command += ["-include", chosen, "-Winvalid-pch"]
    status = subprocess.run(command + ["-fsyntax-only", source]).returncode
    if status != 0:
        return status
    if dep_file:
        target = dep_target or out
        with open(dep_file, "w", encoding="utf-8") as f:
            f.write(deps.replace(deps.split(":", 1)[0], target, 1) if target else deps)
    if out:
        open(out, "w").close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
