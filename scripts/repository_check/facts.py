"""The facts the repository check judges, read from the tools that build the tree.

- Includes: each compile command of compile_commands.json run once more through clang's
  preprocessor with -H and -fshow-skipped-includes, which lists every header each file included,
  nested by depth, also one already opened (GCC's -H leaves those out, and so an include that
  comes after another header brought the same one in).
- Link lines: CMake's file API (the code model: every target's folder, artifacts and link line)
  and link-items.tsv, written by the top CMakeLists.txt at generation: what each target links
  directly as CMake evaluated it, which the code model gives no static, object or interface
  library.
- Calls: the symbols each object file uses and does not define (nm -C).

A build that lacks facts raises FactsMissing with one line saying how to get them.
"""

import concurrent.futures
import dataclasses
import functools
import json
import os
import pathlib
import re
import shutil
import subprocess


class FactsMissing(Exception):
    """The build lacks facts; the message says how to get them."""


@dataclasses.dataclass(frozen=True)
class Include:
    source: str   # the including file, relative to the repository
    header: str   # the included file, relative to the repository, or its absolute path outside
    package: str  # the Debian package that holds a header outside the repository ("" if none)


@dataclasses.dataclass(frozen=True)
class Link:
    target: str
    folder: str   # the folder of the CMakeLists.txt that defines the target, relative, with "/"
    item: str     # what the target links, as CMake resolved it: a target, a file, a -l flag
    reaches: str  # the repository folder of the target or file it names ("" outside it)
    direct: bool  # named by the target itself, rather than found in its link line's closure


@dataclasses.dataclass(frozen=True)
class Reference:
    source: str   # the source file of the object file, relative to the repository
    symbol: str   # a symbol the object file uses and does not define, demangled


@dataclasses.dataclass
class Facts:
    includes: list
    links: list
    references: list
    files: set  # every file of the repository that a compile command compiled or a file included


@dataclasses.dataclass
class Target:
    name: str
    folder: pathlib.Path        # where its CMakeLists.txt lies
    build_folder: pathlib.Path
    artifacts: list
    link_line: list             # the code model's link command fragments (linked binaries only)
    dependencies: list


def read_facts(build, target_names=()):
    """The facts of a configured and built tree in build: the link items and lines of every
    target, which CMake resolves before any build; the includes and the object files' symbols
    of the named targets and what they depend on (every target when none is named), which the
    build made."""
    build = pathlib.Path(build).resolve()
    if not (build / "CMakeCache.txt").is_file():
        raise FactsMissing(f"{build} is no configured build: configure it with "
                           f"cmake -S <repository> -B {build} and build it")
    model = read_code_model(build)
    tree = Tree(pathlib.Path(model["paths"]["source"]).resolve(), build)
    targets = read_targets(build, model)
    judged = targets_judged(targets, target_names)
    commands = compile_commands_of(build, judged)
    includes, files = read_includes(tree, commands)
    references = read_references(tree, commands)
    links = read_links(tree, targets, compile_commands_of(build, targets.values()))
    files |= {tree.relative(command.file) for command in commands}
    files.discard(None)
    return tree.source, Facts(includes, links, references, files)


@dataclasses.dataclass(frozen=True)
class Tree:
    """The repository and the build folder, which may lie inside it."""
    source: pathlib.Path
    build: pathlib.Path

    @functools.lru_cache(maxsize=None)
    def relative(self, path):
        """path relative to the repository, or None for a path outside it or in the build."""
        real = pathlib.Path(os.path.realpath(path))
        if real == self.build or self.build in real.parents:
            return None
        try:
            return real.relative_to(self.source).as_posix()
        except ValueError:
            return None

    def folder(self, path):
        """The repository folder path, relative and ending in "/" ("./" for the top), or ""
        outside it."""
        shown = self.relative(path)
        return "" if shown is None else shown + "/"


# ---- the code model of CMake's file API ----

def read_code_model(build):
    """The code model of the file API's newest reply; CMake generates once more where there is
    none yet, as after the first configure, whose own query it answers from the next one."""
    index = newest_reply(build)
    if index is None:
        subprocess.run(["cmake", str(build)], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        index = newest_reply(build)
    if index is None:
        raise FactsMissing(f"{build} has no reply of CMake's file API: configure it again with "
                           f"cmake -S <repository> -B {build}, whose CMakeLists.txt asks for one")
    reply = index.parent
    kinds = {o["kind"]: o for o in json.loads(index.read_text())["objects"]}
    if "codemodel" not in kinds:
        raise FactsMissing(f"{build}'s file API reply has no code model: configure it again")
    model = json.loads((reply / kinds["codemodel"]["jsonFile"]).read_text())
    model["reply"] = reply
    return model


def newest_reply(build):
    indexes = sorted((build / ".cmake/api/v1/reply").glob("index-*.json"))
    return indexes[-1] if indexes else None


def read_targets(build, model):
    source = pathlib.Path(model["paths"]["source"])
    targets = {}
    for entry in model["configurations"][0]["targets"]:
        data = json.loads((model["reply"] / entry["jsonFile"]).read_text())
        fragments = data.get("link", {}).get("commandFragments", [])
        targets[data["id"]] = Target(
            name=data["name"], folder=source / data["paths"]["source"],
            build_folder=build / data["paths"]["build"],
            artifacts=[build / a["path"] for a in data.get("artifacts", [])],
            link_line=[f["fragment"] for f in fragments],
            dependencies=[d["id"] for d in data.get("dependencies", [])])
    return targets


def targets_judged(targets, names):
    """The targets named and all they depend on; every target when none is named."""
    if not names:
        return list(targets.values())
    by_name = {t.name: key for key, t in targets.items()}
    unknown = [n for n in names if n not in by_name]
    if unknown:
        raise FactsMissing(f"the build has no target {', '.join(unknown)}")
    seen, todo = set(), [by_name[n] for n in names]
    while todo:
        key = todo.pop()
        if key not in seen:
            seen.add(key)
            todo.extend(targets[key].dependencies)
    return [targets[key] for key in sorted(seen)]


# ---- compile commands and include trees ----

@dataclasses.dataclass
class CompileCommand:
    folder: pathlib.Path
    arguments: list
    file: pathlib.Path
    output: pathlib.Path


def build_words(text):
    """The words that a command CMake wrote for make hands the compiler or the linker: make turns
    each "$$" into "$", then a shell splits and unquotes the rest, as in the build itself."""
    done = subprocess.run(["sh", "-c", 'printf "%s\\0" ' + text.replace("$$", "$")],
                          capture_output=True, check=True)
    return [os.fsdecode(word) for word in done.stdout.split(b"\0")[:-1]]


def compile_commands_of(build, targets):
    """The compile commands of the targets: those whose object file lies in a target's object
    folder (<its build folder>/CMakeFiles/<name>.dir)."""
    path = build / "compile_commands.json"
    if not path.is_file():
        raise FactsMissing(f"{build} has no compile_commands.json: configure it again with "
                           f"cmake -S <repository> -B {build} (CMakeLists.txt asks for it)")
    object_folders = {t.build_folder / "CMakeFiles" / f"{t.name}.dir" for t in targets}
    commands = []
    for entry in json.loads(path.read_text()):
        folder = pathlib.Path(entry["directory"])
        arguments = entry.get("arguments") or build_words(entry["command"])
        output = folder / arguments[arguments.index("-o") + 1]
        if any(f in output.parents for f in object_folders):
            commands.append(CompileCommand(folder, arguments, folder / entry["file"], output))
    return commands


def read_includes(tree, commands):
    """Every include of a file of the repository, with the header it opened, and the files of
    the repository that any preprocessor run met."""
    edges = {edge for found in run_all(include_tree, commands) for edge in found}
    files = set()
    inside = []
    outside = set()
    for includer, header in edges:
        shown = tree.relative(includer)
        if shown is None:
            continue
        files.add(shown)
        header_shown = tree.relative(header)
        if header_shown is not None:
            files.add(header_shown)
            inside.append((shown, header_shown))
        else:
            outside.add((shown, header))
    packages = packages_of({header for _, header in outside})
    includes = [Include(s, h, "") for s, h in inside]
    includes += [Include(s, str(h), packages.get(h, "")) for s, h in outside]
    return sorted(includes, key=dataclasses.astuple), files


def include_tree(command):
    """(including file, header) of every include the preprocessor met for the command."""
    arguments = preprocessor_arguments(command)
    for _ in range(5):
        done = subprocess.run(arguments, cwd=command.folder, capture_output=True, text=True)
        unknown = re.search(r"unknown argument: '([^']+)'", done.stderr)
        if done.returncode == 0 or not unknown:
            break
        arguments.remove(unknown.group(1))  # an option of GCC's only: no bearing on includes
    if done.returncode != 0:
        first = next((line for line in done.stderr.splitlines() if "error" in line), "")
        raise FactsMissing(f"clang++ cannot preprocess {command.file} with its compile "
                           f"command ({first.strip()}): make the tree build, then run the "
                           f"check again")
    stack = [command.file]
    edges = []
    for line in done.stderr.splitlines():
        match = re.match(r"(\.+) (.+)$", line)
        if not match:
            continue
        depth = len(match.group(1))
        header = pathlib.Path(os.path.normpath(command.folder / match.group(2)))
        del stack[depth:]
        edges.append((stack[depth - 1], header))
        stack.append(header)
    return edges


def preprocessor_arguments(command):
    """The command's own arguments, by clang, preprocessing only (a dependency list, the least
    it writes) and listing every include."""
    compiler = shutil.which("clang++")
    if compiler is None:
        raise FactsMissing("clang++ reads the include trees: install it (scripts/install-deps.sh)")
    arguments = [compiler]
    rest = iter(command.arguments[1:])
    for argument in rest:
        if argument == "-o":
            next(rest)
        elif argument != "-c":
            arguments.append(argument)
    # A sanitizer's ignore list would be listed as if included.
    return arguments + ["-M", "-MF", os.devnull, "-H", "-fshow-skipped-includes",
                        "-fno-sanitize-ignorelist"]


def packages_of(headers):
    """The Debian package that holds each header, as dpkg knows it."""
    paths = sorted({str(h) for h in headers} | {os.path.realpath(h) for h in headers})
    if not paths:
        return {}
    done = subprocess.run(["dpkg-query", "-S", *paths], capture_output=True, text=True)
    owner = {}
    for line in done.stdout.splitlines():
        packages, _, path = line.partition(": ")
        owner[path] = packages.split(",")[0].split(":")[0].strip()
    return {h: owner.get(str(h)) or owner.get(os.path.realpath(h), "") for h in headers}


# ---- object files ----

def read_references(tree, commands):
    """The undefined symbols of the object file of every source of the repository."""
    ours = [c for c in commands if tree.relative(c.file) is not None]
    missing = [c.output for c in ours if not c.output.is_file()]
    if missing:
        raise FactsMissing(f"{tree.build} lacks {len(missing)} object files ({missing[0]} first): "
                           f"build it with cmake --build {tree.build}")
    symbols = run_all(undefined_symbols, [c.output for c in ours])
    return sorted({Reference(tree.relative(c.file), symbol)
                   for c, found in zip(ours, symbols) for symbol in found},
                  key=dataclasses.astuple)


def undefined_symbols(path):
    """The symbols the object file uses and does not define. Clang's objects call
    std::terminate from the __clang_call_terminate they define, where an exception would leave
    a noexcept function: that call is the compiler's, and left out (GCC's objects, which judge
    the same sources in the other builds, have none)."""
    done = subprocess.run(["nm", "-C", str(path)], capture_output=True, text=True, check=True)
    symbols = [line[17:].split(" ", 1) for line in done.stdout.splitlines() if len(line) > 19]
    undefined = [name for kind, name in symbols if kind in ("U", "w")]
    if any(name == "__clang_call_terminate" and kind not in ("U", "w") for kind, name in symbols):
        undefined.remove("std::terminate()")
    return undefined


# ---- link lines ----

def read_links(tree, targets, commands):
    """What each target links: directly, as CMake evaluated its link items, and in its link
    line, as far as that line names a file of the build's own targets or of the repository."""
    items = read_link_items(tree.build)
    resolver = Resolver(tree, targets, items, commands)
    links = []
    for name in items:
        folder = tree.folder(items[name]["folder"])
        links += [Link(name, folder, item, resolver.folder_of(item), True)
                  for item in items[name]["items"]]
    for target in targets.values():
        for word in (w for fragment in target.link_line for w in build_words(fragment)):
            reached = resolver.folder_of(word, target.build_folder)
            if reached:
                links.append(Link(target.name, tree.folder(target.folder), word, reached, False))
    return sorted(set(links), key=dataclasses.astuple)


def read_link_items(build):
    path = build / "repository-check" / "link-items.tsv"
    if not path.is_file():
        raise FactsMissing(f"{build} has no repository-check/link-items.tsv: configure it again "
                           f"with cmake -S <repository> -B {build}, whose CMakeLists.txt writes it")
    items = {}
    for line in path.read_text().splitlines():
        name, folder, linked, interface = line.split("\t")
        named = [i for i in (linked + ";" + interface).split(";") if i]
        items[name] = {"folder": pathlib.Path(folder), "items": list(dict.fromkeys(named))}
    return items


class Resolver:
    """The repository folder that a link item names: a target's, a target's artifact's, an
    object file's source's, or a file's of the repository."""

    def __init__(self, tree, targets, items, commands):
        self.tree = tree
        self.folders = {name: data["folder"] for name, data in items.items()}
        self.files = {}
        self.library_names = {}
        for target in targets.values():
            self.folders.setdefault(target.name, target.folder)
            for artifact in target.artifacts:
                self.files[artifact] = target.folder
                self.library_names[artifact.name] = target.folder
        for command in commands:
            self.files[command.output] = command.file.parent

    def folder_of(self, item, base=None):
        """The folder an item names; a relative path is taken from base (a link line's are
        from the target's build folder)."""
        if item in self.folders:
            return self.tree.folder(self.folders[item])
        if item.startswith("-l"):
            names = [f"lib{item[2:]}{suffix}" for suffix in (".so", ".a")]
            found = [self.library_names[n] for n in names if n in self.library_names]
            return self.tree.folder(found[0]) if found else ""
        if item.startswith("-"):
            return ""
        path = pathlib.Path(os.path.normpath((base or self.tree.build) / item))
        if path in self.files:
            return self.tree.folder(self.files[path])
        return self.tree.folder(path.parent)


def run_all(function, work):
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 4) as pool:
        return list(pool.map(function, work))
