#!/usr/bin/env python3
"""Puts the sources of one target into batches for a unity build.

A batch is compiled as one unit, so two files in it must not both define a name of internal
linkage (members of an anonymous namespace, `static` functions and variables, namespace-scope
`const`/`constexpr` variables): one unit would see the name twice. This reads each file's names of
that kind and puts a file only into a batch whose files define none of them. Files that define a
macro at file scope, or that ask for it (a line `// unity: alone`), are compiled alone: a macro
would reach the files after them.

The reading is a light tokenizer, not a compiler: it knows comments, literals, preprocessor lines,
namespaces and braces, and takes the declared name of each statement at namespace level. A name it
misses shows as a redefinition in the unity build: mark the file `// unity: alone` or rename.

usage: unity_groups.py [--cache=FILE] BATCH_SIZE FILE...
prints one line per file that joins a batch: "<batch number>|<file>"; files compiled alone are left
out.
"""
import json
import os
import re
import sys

TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<string>"(?:\\.|[^"\\\n])*")
  | (?P<char>'(?:\\.|[^'\\\n])*')
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<scope>::)
  | (?P<punct>.)
""", re.S | re.X)

KEYWORDS = {
    "const", "constexpr", "static", "inline", "extern", "thread_local", "volatile", "mutable",
    "unsigned", "signed", "int", "long", "short", "char", "bool", "double", "float", "void", "auto",
    "struct", "class", "enum", "union", "typename", "template", "using", "typedef", "operator",
    "namespace", "return", "noexcept", "override", "final", "virtual", "explicit", "friend",
    "constinit", "consteval", "decltype", "sizeof", "alignas", "public", "private", "protected",
    "true", "false", "nullptr", "new", "delete", "default",
}


def strip_preprocessor(text):
    """Removes preprocessor lines (with their continuations); returns the text and whether a
    file-scope macro is defined."""
    out = []
    defines = False
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.lstrip().startswith("#"):
            if re.match(r"\s*#\s*define\b", line):
                defines = True
            while line.endswith("\\") and i + 1 < len(lines):
                i += 1
                line = lines[i]
                out.append("")
            out.append("")
        else:
            out.append(line)
        i += 1
    return "\n".join(out), defines


def tokens(text):
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("ws", "comment"):
            continue
        if kind in ("raw", "string", "char"):
            yield ("lit", '""')
        elif kind == "ident":
            yield ("id", m.group())
        else:
            yield ("p", m.group())


def statement_name(stmt):
    """The name a namespace-level statement declares and the token that ended it (`(` for a
    function); stmt is the token list up to its `;` or its opening `{`."""
    words = [t for k, t in stmt if k == "id"]
    if not words:
        return None
    # Skip a leading template header.
    toks = list(stmt)
    if toks and toks[0] == ("id", "template"):
        depth = 0
        for i, (k, t) in enumerate(toks):
            if t == "<":
                depth += 1
            elif t == ">":
                depth -= 1
                if depth == 0:
                    toks = toks[i + 1:]
                    break
    if not toks:
        return None
    first = toks[0][1]
    if first in ("using",):
        if len(toks) > 2 and toks[1][0] == "id" and toks[1][1] != "namespace" and toks[2][1] == "=":
            return toks[1][1], "="
        # `using a::b::Name;` brings Name into this scope of the unit, where it meets the same
        # name of another file of the batch.
        if len(toks) > 1 and toks[1][1] != "namespace" and toks[-1][0] == "id" and \
                any(t == "::" for _, t in toks):
            return toks[-1][1], "using"
        return None
    if first in ("class", "struct", "union", "enum"):
        rest = toks[1:]
        if rest and rest[0][1] in ("class", "struct"):
            rest = rest[1:]
        # skip attributes like alignas(...)
        for k, t in rest:
            if k == "id" and t not in KEYWORDS:
                return t, "class"
            if t in ("{", ":", ";"):
                return None
        return None
    if first == "typedef":
        ids = [t for k, t in toks if k == "id" and t not in KEYWORDS]
        return (ids[-1], "typedef") if ids else None
    # A function or a variable: the identifier before the first `(`, `=`, `{`, `[` or the end,
    # outside angle brackets.
    angle = 0
    prev = None
    prev_scoped = False
    scoped = False
    for k, t in toks:
        if t == "<":
            angle += 1
        elif t == ">" and angle:
            angle -= 1
        elif angle == 0 and t in ("(", "=", "{", "[", ";", ":"):
            if t == ":" and prev is None:
                return None
            if prev and prev not in KEYWORDS and not prev_scoped:
                return prev, t
            return None
        if k == "id":
            prev = t
            prev_scoped = scoped
            scoped = False
        elif t == "::":
            scoped = True
            prev = None
        elif angle == 0 and t not in ("*", "&", "&&"):
            prev = None
    if prev and prev not in KEYWORDS and not prev_scoped:
        return prev, ";"
    return None


def declared_names(path):
    """Every name a file declares at namespace level, whatever its linkage."""
    return internal_names(path, every_name=True) or set()


def internal_names(path, every_name=False):
    with open(path, encoding="utf-8", errors="replace") as f:
        source = f.read()
    text, defines = strip_preprocessor(source)
    if not every_name and ("// unity: alone" in source or defines):
        return None
    names = set()
    # The scope stack: "anon", "ns" or "block"; namespace-level statements are collected.
    stack = []
    stmt = []
    pending_ns = None  # after `namespace`: None, or the tokens seen since
    toks = list(tokens(text))
    i = 0
    while i < len(toks):
        k, t = toks[i]
        at_ns_level = all(s in ("anon", "ns") for s in stack)
        if t == "namespace" and at_ns_level:
            stmt = []  # a macro invocation without its semicolon ends here
            # namespace [name[::name]] {   |   namespace a = b;
            j = i + 1
            named = False
            while j < len(toks) and toks[j][1] not in ("{", ";", "="):
                if toks[j][0] == "id":
                    named = True
                j += 1
            if j < len(toks) and toks[j][1] == "{":
                stack.append("ns" if named else "anon")
                i = j + 1
                continue
            # an alias or something else: skip to its end
            while j < len(toks) and toks[j][1] != ";":
                j += 1
            i = j + 1
            continue
        if t == "extern" and at_ns_level and not stmt and i + 1 < len(toks) and toks[i + 1][0] == "lit":
            # extern "C" { ... } opens a namespace-like scope; extern "C" decl is external
            if i + 2 < len(toks) and toks[i + 2][1] == "{":
                stack.append("ns")
                i += 3
                continue
        if t == "{":
            if at_ns_level:
                record(stmt, stack, names, every_name)
                stmt = []
            stack.append("block")
        elif t == "}":
            if stack:
                stack.pop()
            # A class body or function body ended; a following `;` ends the statement.
        elif t == ";":
            if at_ns_level:
                record(stmt, stack, names, every_name)
            stmt = []
        elif at_ns_level:
            stmt.append((k, t))
        i += 1
    return names


def without_attributes(stmt):
    """The statement without its attribute specifiers ([[noreturn]], [[maybe_unused]])."""
    out = []
    i = 0
    while i < len(stmt):
        if stmt[i][1] == "[" and i + 1 < len(stmt) and stmt[i + 1][1] == "[":
            depth = 0
            while i < len(stmt):
                if stmt[i][1] == "[":
                    depth += 1
                elif stmt[i][1] == "]":
                    depth -= 1
                    if depth == 0:
                        break
                i += 1
            i += 1
            continue
        out.append(stmt[i])
        i += 1
    return out


def record(stmt, stack, names, every_name=False):
    stmt = without_attributes(stmt)
    if not stmt:
        return
    in_anon = "anon" in stack
    words = [t for k, t in stmt if k == "id"]
    found = statement_name(stmt)
    if not found:
        return
    name, ended_by = found
    if ended_by == "using":
        names.add(name)
        return
    # A macro invocation (TEST_F(...), Q_DECLARE_METATYPE(...)) declares nothing by that name.
    if ended_by == "(" and stmt[0][1] == name and re.fullmatch(r"[A-Z][A-Z0-9_]*", name):
        return
    if in_anon or every_name:
        names.add(name)
        return
    # Outside an anonymous namespace: `static` functions and variables, and const or constexpr
    # variables (not extern, not inline) have internal linkage too.
    lead = words[:4]
    if "static" in lead:
        names.add(name)
    elif ended_by != "(" and ended_by != "class" and ("const" in words or "constexpr" in words) \
            and "extern" not in words and "inline" not in words:
        names.add(name)


def header_names(root, cache_path=None):
    """The names each of the project's headers declares at namespace level, by path.

    Every target of a configure asks for the same: with a cache file, a header is read again only
    when its size or time has changed."""
    cache = {}
    if cache_path:
        try:
            with open(cache_path, encoding="utf-8") as f:
                cache = json.load(f)
        except (OSError, ValueError):
            cache = {}
    fresh = {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d not in ("build", "data"))
        for name in files:
            if not name.endswith(".h"):
                continue
            path = os.path.join(folder, name)
            st = os.stat(path)
            stamp = "%d:%d" % (st.st_size, st.st_mtime_ns)
            entry = cache.get(path)
            if not entry or entry[0] != stamp:
                entry = [stamp, sorted(declared_names(path))]
            fresh[path] = entry
    if cache_path and fresh != cache:
        # Written whole and then renamed: targets configured at once never read half a file.
        tmp = "%s.%d" % (cache_path, os.getpid())
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(fresh, f)
        os.replace(tmp, cache_path)
    return {path: set(entry[1]) for path, entry in fresh.items()}


INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]', re.M)


class Includes:
    """The project headers a file reads, directly or through other project headers."""

    def __init__(self, root, known):
        self.root = root
        self.known = known
        self.memo = {}

    def resolve(self, name, including):
        for base in (os.path.dirname(including), self.root, os.path.join(self.root, "tests")):
            path = os.path.normpath(os.path.join(base, name))
            if path in self.known:
                return path
        return None

    def closure(self, path):
        if path in self.memo:
            return self.memo[path]
        self.memo[path] = set()  # a cycle ends here
        found = set()
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            text = ""
        for name in INCLUDE.findall(text):
            header = self.resolve(name, path)
            if header and header not in found:
                found.add(header)
                found |= self.closure(header)
        self.memo[path] = found
        return found


def main():
    args = sys.argv[1:]
    cache_path = None
    if args and args[0].startswith("--cache="):
        cache_path = args.pop(0)[len("--cache="):]
    batch = int(args[0])
    files = args[1:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    declared = header_names(root, cache_path)
    includes = Includes(root, declared)

    def declared_by(headers):
        names = set()
        for h in headers:
            names |= declared[h]
        return names

    # A file's internal name may clash with a name that a header declares, when another file of
    # its batch brings in that header and the file itself does not (where the file reads the
    # header, it already compiles with both). So a file joins a batch only where neither side's
    # internal names meet what the other side's headers add.
    batches = []  # [{"names", "headers", "members": [(path, names, headers)]}]
    for path in files:
        names = internal_names(path)
        if names is None:
            continue
        headers = includes.closure(os.path.normpath(path))
        for b in batches:
            if len(b["members"]) >= batch or b["names"] & names:
                continue
            if names & declared_by(b["headers"] - headers):
                continue
            if any(m_names & declared_by(headers - m_headers) for _, m_names, m_headers in b["members"]):
                continue
            b["names"] |= names
            b["headers"] |= headers
            b["members"].append((path, names, headers))
            break
        else:
            batches.append({"names": set(names), "headers": set(headers),
                            "members": [(path, names, headers)]})
    for n, b in enumerate(batches):
        if len(b["members"]) < 2:
            continue
        for path, _, _ in b["members"]:
            print("%d|%s" % (n, path))


if __name__ == "__main__":
    main()
