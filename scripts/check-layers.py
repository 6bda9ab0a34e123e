#!/usr/bin/env python3
"""Holds Tessel's folders to the layer table of tessel/README.md.

The table's "may use" column is the rule. Every #include "X.h" in tessel/ is mapped to the
folder that holds X.h; an include of a folder that the including folder may not use fails, and
so does a folder whose CMakeLists.txt links, or whose README.md's "May use:" line names, other
folders than its rule. A folder's tests (tests/, bench/, fuzz/) may use what the folder may use,
the folder itself and the test support testing/; no folder includes another's tests.

Usage: check-layers.py [tessel folder]    (default: tessel/ beside this script's folder)
"""

import pathlib
import re
import sys

TEST_DIRS = ("tests", "bench", "fuzz")
TEST_SUPPORT = "testing/"


def read_rules(readme):
    """The rows of the table whose header has a "may use" column: folder -> folders it may use."""
    rules = {}
    column = None
    for line in readme.read_text().splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not line.startswith("|"):
            column = None
        elif "may use" in cells:
            column = cells.index("may use")
        elif column is not None and not set(cells[0]) <= set("-: "):
            folder = re.findall(r"`([^`]+/)`", cells[0])[0]
            rules[folder] = set(re.findall(r"`([^`]+/)`", cells[column]))
    return rules


def cycle_in(rules):
    """A chain of rules that leads back to its start, or None."""
    state = {}

    def visit(folder, chain):
        state[folder] = "open"
        for used in sorted(rules.get(folder, ())):
            if state.get(used) == "open":
                return chain[chain.index(used):] + [used]
            if used not in state:
                found = visit(used, chain + [used])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in sorted(rules):
        if folder not in state:
            found = visit(folder, [folder])
            if found:
                return found
    return None


def owner(path, rules):
    """(folder, is_test) of a file, relative to tessel/; folder None when no row holds it."""
    parts = path.parts
    for n in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:n]) + "/"
        if folder in rules:
            return folder, parts[n] in TEST_DIRS
    return None, False


def in_table_order(folders, rules):
    order = list(rules)
    return ", ".join(sorted(folders, key=lambda f: order.index(f) if f in order else len(order)))


def describe(folder, rules, is_test=False):
    used = in_table_order(rules[folder], rules) or "nothing"
    if is_test:
        return (f"the tests of {folder} may use {folder}, {TEST_SUPPORT} and what {folder} "
                f"may use: {used}")
    return f"{folder} may use {used}"


def check_includes(root, rules, problems):
    files = sorted(p for p in root.rglob("*") if p.suffix in (".h", ".cpp"))
    headers = {}
    for path in files:
        if path.suffix == ".h":
            headers.setdefault(path.name, []).append(path)
    for name, paths in headers.items():
        if len(paths) > 1:
            places = ", ".join(str(p.relative_to(root)) for p in paths)
            problems.append(f"{name} lies in more than one folder ({places}): includes are by name")

    count = 0
    for path in files:
        relative = path.relative_to(root)
        folder, is_test = owner(relative, rules)
        if folder is None:
            problems.append(f"{relative}: its folder has no row in the layer table")
            continue
        lines = path.read_text(errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            match = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not match or pathlib.PurePath(match.group(1)).name not in headers:
                continue
            count += 1
            target = headers[pathlib.PurePath(match.group(1)).name][0].relative_to(root)
            used, used_is_test = owner(target, rules)
            where = f"tessel/{relative}:{number}: includes \"{match.group(1)}\""
            if used_is_test and (used != folder or not is_test):
                problems.append(f"{where} of the tests of {used}: only those tests may use it")
            elif used == folder or used in rules[folder]:
                continue
            elif is_test and used == TEST_SUPPORT:
                continue
            else:
                problems.append(f"{where} of {used}, but {describe(folder, rules, is_test)}")
    return count


def check_link_lines(root, rules, problems):
    library_folder = {}
    link_lines = {}
    for folder in rules:
        cmake = root / folder / "CMakeLists.txt"
        if not cmake.is_file():
            problems.append(f"tessel/{folder} has no CMakeLists.txt")
            continue
        text = cmake.read_text()
        for name in re.findall(r"add_(?:library|executable)\(\s*(\w+)", text):
            library_folder[name] = folder
        for call in re.findall(r"target_link_libraries\(([^)]*)\)", text):
            link_lines.setdefault(folder, []).extend(call.split()[1:])
    for folder, names in sorted(link_lines.items()):
        linked = {library_folder[n] for n in names if n in library_folder} - {folder}
        if linked != rules[folder]:
            named = in_table_order(linked, rules) or "nothing"
            problems.append(
                f"tessel/{folder}CMakeLists.txt links {named}, but {describe(folder, rules)}")


def check_folder_readmes(root, rules, problems):
    for folder, used in sorted(rules.items()):
        readme = root / folder / "README.md"
        lines = readme.read_text().splitlines() if readme.is_file() else []
        stated = [line for line in lines if line.startswith("May use:")]
        if len(stated) != 1:
            problems.append(f"tessel/{folder}README.md needs one line \"May use: ...\"")
        elif set(re.findall(r"`([^`]+/)`", stated[0])) != used:
            problems.append(f"tessel/{folder}README.md says \"{stated[0]}\", but "
                            f"{describe(folder, rules)}")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent / "tessel")
    rules = read_rules(root / "README.md")
    problems = []
    if not rules:
        problems.append("tessel/README.md has no table with a \"may use\" column")
    for folder, used in sorted(rules.items()):
        for unknown in sorted(used - rules.keys()):
            problems.append(f"{folder} may use {unknown}, which has no row in the layer table")
    cycle = cycle_in(rules)
    if cycle:
        problems.append("the layer table runs in a circle: " + " -> ".join(cycle))
    count = check_includes(root, rules, problems) if rules else 0
    if rules:
        check_link_lines(root, rules, problems)
        check_folder_readmes(root, rules, problems)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{count} includes of Tessel's headers follow the layer table of {len(rules)} folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
