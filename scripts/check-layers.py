#!/usr/bin/env python3
"""The repository's check: named rules that hold the folders of the four programs to their
layer tables, keep the programs apart and tests to their own, and hold Tessel's further rules.
It judges what the tools that build the tree report of a build of it: the includes that the
preprocessor opened, the link items and link lines that CMake resolved, and the symbols that
each object file uses (repository_check/facts.py); the rules are in repository_check/rules.py.
Each rule that fails prints what it found and what to do about it; the check fails when any rule
does, and when the build lacks the facts, with one line saying how to get them.

Usage: check-layers.py BUILD [TARGET...]
  BUILD    a configured and built build folder (build, build-asan, build-fuzz)
  TARGET   judge only these targets and what they depend on, where the build made no more
           (build-fuzz: fuzz_targets); every target of the build by default
"""

import pathlib
import sys

# Nothing a run does writes into the repository, its byte-code cache included.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from repository_check import facts, rules  # noqa: E402


def main(arguments):
    if not arguments or arguments[0].startswith("-"):
        print(__doc__.split("Usage: ")[1], file=sys.stderr)
        return 2
    try:
        repository, found = facts.read_facts(arguments[0], arguments[1:])
    except facts.FactsMissing as missing:
        print(f"repository check: {missing}")
        return 1
    failed = 0
    for rule, problems in rules.judge(repository, found):
        if not problems:
            print(f"{rule.name}: passes")
            continue
        failed += 1
        print(f"{rule.name}: FAILS")
        for problem in problems:
            print(f"  {problem}")
        print(f"  what to do: {rule.advice}")
    if failed:
        print(f"{failed} of {len(rules.RULES)} rules fail")
        return 1
    print(f"all {len(rules.RULES)} rules pass")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
