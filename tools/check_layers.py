#!/usr/bin/env python3
"""Checks that every #include runs down the layer order.

    check_layers.py --root DIR --layers common rooms engine ... --harness tests bench fuzz

The layers are named lowest first (the root CMakeLists states them once). A
file in a layer's folder may include its own folder and the folders of lower
layers, nothing above and nothing of the harness (tests, benchmarks, fuzz
targets), which may include anything. A top-level folder with C++ sources that
is in neither list is reported too, so a new folder cannot slip past the order.
Prints one line per offending include and exits 1 when there is any.
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def sources(folder):
    for base, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(base, name)


def top_folder(root, path):
    rel = os.path.relpath(path, root)
    return None if rel.startswith("..") else rel.split(os.sep)[0]


def target_folder(root, includer, included):
    """The top-level folder an include names: repository-rooted first, then
    relative to the including file. None for an include outside the tree
    (a system or a third-party header)."""
    first = included.split("/")[0]
    if os.path.isdir(os.path.join(root, first)) and os.path.exists(os.path.join(root, included)):
        return first
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), included))
    if os.path.exists(beside):
        return top_folder(root, beside)
    if os.path.isdir(os.path.join(root, first)):
        return first  # a repository path to a file that does not exist: the compiler says so
    return None


def check(root, layers, harness):
    rank = {name: i for i, name in enumerate(layers)}
    order = " -> ".join(layers)
    problems = []
    for entry in sorted(os.listdir(root)):
        folder = os.path.join(root, entry)
        if entry.startswith(".") or entry.startswith("build") or not os.path.isdir(folder):
            continue
        if entry in harness:
            continue
        files = list(sources(folder))
        if entry not in rank:
            if files:
                problems.append(f"{entry}/: holds C++ sources but is not in the layer order ({order})")
            continue
        for path in files:
            rel = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = target_folder(root, path, m.group(1))
                    if target is None or target == entry:
                        continue
                    if target in harness:
                        problems.append(f'{rel}:{number}: includes "{m.group(1)}": {entry}/ may not include {target}/')
                    elif target not in rank:
                        problems.append(
                            f'{rel}:{number}: includes "{m.group(1)}": {target}/ is not in the layer order')
                    elif rank[target] > rank[entry]:
                        problems.append(f'{rel}:{number}: includes "{m.group(1)}": {entry}/ sits below {target}/')
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--layers", nargs="+", required=True, help="folders, lowest layer first")
    parser.add_argument("--harness", nargs="*", default=[], help="folders that may include any layer")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if len(set(args.layers)) != len(args.layers):
        print("check_layers: a folder is named twice in the layer order", file=sys.stderr)
        return 2
    for name in args.layers + args.harness:
        if not os.path.isdir(os.path.join(root, name)):
            print(f"check_layers: {name}/ does not exist under {root}", file=sys.stderr)
            return 2
    problems = check(root, args.layers, set(args.harness))
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} include(s) against the order {' -> '.join(args.layers)}")
        return 1
    print(f"check_layers: every include follows {' -> '.join(args.layers)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
