#!/usr/bin/env python3
"""Every include of a library's header follows a link: a library whose sources include
"LIB/..." (a header of the library LIB) names LIB in its own target_link_libraries, not only
through another library, so that the layers of the README hold in the link graph as they do in
the include graph. Tests and benchmarks are not held to it. Reads the build's compile commands (which source each target compiles,
by its object's directory) and CMake's graphviz output (each target's direct links).

    scripts/check_links.py BUILD_DIR

Prints each include that follows no link and exits 1 if there is one.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

# The include prefix of each library, and its target.
LIBRARIES = {
    "files": "files", "linearcode": "linearcode", "blockcode": "blockcode",
    "matrixdecoder": "matrixdecoder", "analysis": "analysis", "hardware": "hardware",
    "shards": "shards", "children": "children", "cdecoder": "cdecoder", "hdljudge": "hdljudge",
    "pocsag": "pocsag", "judged": "judged", "testsupport": "testsupport",
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.M)


def direct_links(build):
    with tempfile.TemporaryDirectory() as scratch:
        dot = os.path.join(scratch, "links.dot")
        subprocess.run(["cmake", build, f"--graphviz={dot}"], check=True,
                       stdout=subprocess.DEVNULL)
        text = open(dot).read()
    names, libraries = {}, set()
    for node, label, shape in re.findall(
            r'"(node\d+)" \[ label = "([^"\\]+)[^"]*", shape = (\w+)', text):
        names[node] = label
        if shape in ("octagon", "doubleoctagon", "pentagon"):
            libraries.add(label)
    links = {}
    for source, target in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
        links.setdefault(names[source], set()).add(names[target])
    return links, libraries


def main():
    build = sys.argv[1]
    links, libraries = direct_links(build)
    commands = json.load(open(os.path.join(build, "compile_commands.json")))
    problems = []
    for entry in commands:
        match = re.search(r"CMakeFiles/([^/]+)\.dir/", entry.get("output", entry["command"]))
        if not match:
            continue
        target = match.group(1)
        if target not in libraries:
            continue
        source = entry["file"]
        if "/build" in source:
            continue  # generated files (moc, ui)
        text = open(source, errors="replace").read()
        # The source and the private header of the same name beside it.
        header = os.path.splitext(source)[0] + ".h"
        if os.path.exists(header):
            text += open(header, errors="replace").read()
        for prefix in sorted(set(INCLUDE.findall(text))):
            library = LIBRARIES.get(prefix)
            if library is None or library == target:
                continue
            if library not in links.get(target, set()):
                problems.append(f"{os.path.relpath(source)}: target {target} includes "
                                f"{prefix}/ without linking {library}")
    # The headers of each library's folder (its include/ and src/), which its sources' users and
    # its sources include: each of them holds the library to the same rule.
    folders = {}
    for entry in commands:
        match = re.search(r"CMakeFiles/([^/]+)\.dir/", entry.get("output", entry["command"]))
        if match and match.group(1) in libraries and "/src/" in entry["file"]:
            folders.setdefault(match.group(1), set()).add(entry["file"].split("/src/")[0])
    # A folder of several targets (tools/bchtool) is held by its sources alone.
    owners = {}
    for target, roots in folders.items():
        for root in roots:
            owners.setdefault(root, set()).add(target)
    for target, roots in folders.items():
        for root in roots:
            if len(owners[root]) > 1:
                continue
            for place in ("include", "src"):
                for directory, _, names in os.walk(os.path.join(root, place)):
                    for name in names:
                        if not name.endswith(".h"):
                            continue
                        header = os.path.join(directory, name)
                        text = open(header, errors="replace").read()
                        for prefix in sorted(set(INCLUDE.findall(text))):
                            library = LIBRARIES.get(prefix)
                            if library and library != target and \
                                    library not in links.get(target, set()):
                                problems.append(f"{os.path.relpath(header)}: target {target} "
                                                f"includes {prefix}/ without linking {library}")
    for problem in sorted(set(problems)):
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
