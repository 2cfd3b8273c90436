#!/usr/bin/env python3
"""Fails when the include graph under src/ breaks the layer rules.

- No include cycle between files (a header and its source count as one file).
- The shell's layer folders depend only downward:
  launcher -> tool -> errors -> net -> dialogs -> keyboard -> core; formulas and platform beside core,
  files (the one door of the file work) one library with core,
  drawing (picture boxes and their primitives) beside dialogs.
- Computation files of the tools (lower-case names outside src/shell and src/app) use only the shell's
  core, files and formulas and their own subsystem, and never a Qt Widgets header.

Usage: check_layers.py <src folder> [<Qt include folder>]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)

# What each shell layer may include besides itself.
SHELL_ALLOWED = {
    'core': {'files'},
    'files': {'core'},
    'formulas': {'core', 'files'},
    'platform': {'core', 'files'},
    'keyboard': {'core', 'files', 'formulas', 'platform'},
    'dialogs': {'core', 'files', 'formulas', 'platform', 'keyboard'},
    'drawing': {'core', 'files', 'formulas', 'platform'},
    'net': {'core', 'files', 'formulas', 'platform', 'keyboard', 'dialogs'},
    'errors': {'core', 'files', 'formulas', 'platform', 'keyboard', 'dialogs', 'net'},
    'tool': {'core', 'files', 'formulas', 'platform', 'keyboard', 'dialogs', 'net', 'errors'},
    'launcher': {'core', 'files', 'formulas', 'platform', 'keyboard', 'dialogs', 'net', 'errors', 'tool'},
}


def unit(path):
    return os.path.splitext(path)[0]


def main():
    src = os.path.abspath(sys.argv[1])
    qt = sys.argv[2] if len(sys.argv) > 2 else '/usr/include/x86_64-linux-gnu/qt6'
    widgets = set(os.listdir(os.path.join(qt, 'QtWidgets'))) if os.path.isdir(os.path.join(qt, 'QtWidgets')) else set()
    widgets.add('QtWidgets')

    files = []
    for root, _, names in os.walk(src):
        for n in names:
            if n.endswith(('.h', '.cpp')):
                files.append(os.path.relpath(os.path.join(root, n), src))
    known = set(files)
    edges = {}
    problems = []
    for f in sorted(files):
        text = open(os.path.join(src, f), encoding='utf-8', errors='replace').read()
        here = os.path.dirname(f)
        for kind, name in INCLUDE.findall(text):
            target = None
            if kind == '"':
                for cand in (os.path.normpath(os.path.join(here, name)), os.path.normpath(name)):
                    if cand in known:
                        target = cand
                        break
            if target:
                if unit(target) != unit(f):
                    edges.setdefault(unit(f), set()).add(unit(target))
                problems += layer_problems(f, target)
            elif kind == '<' and is_computation(f) and os.path.basename(name) in widgets:
                problems.append(f'{f}: computation file includes the widgets header <{name}>')

    problems += cycles(edges)
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} layer problem(s)')
        return 1
    print(f'{len(files)} files, {sum(len(v) for v in edges.values())} include edges, no layer problem')
    return 0


def shell_layer(path):
    parts = path.split(os.sep)
    return parts[1] if len(parts) > 2 and parts[0] == 'shell' else None


def is_computation(path):
    parts = path.split(os.sep)
    return parts[0] not in ('shell', 'app') and os.path.basename(path)[:1].islower()


def subsystem(path):
    parts = path.split(os.sep)
    return os.sep.join(parts[:-1])


def layer_problems(f, target):
    out = []
    mine, theirs = shell_layer(f), shell_layer(target)
    if f.startswith('shell' + os.sep):
        if theirs is None:
            out.append(f'{f}: the shell includes {target} from outside the shell')
        elif mine and theirs != mine and theirs not in SHELL_ALLOWED.get(mine, set()):
            out.append(f'{f}: layer "{mine}" may not include layer "{theirs}" ({target})')
    elif is_computation(f):
        if theirs is not None and theirs not in ('core', 'files', 'formulas'):
            out.append(f'{f}: computation file includes {target} (only shell/core, shell/files and shell/formulas)')
        elif theirs is None and subsystem(target).split(os.sep)[0] != subsystem(f).split(os.sep)[0]:
            out.append(f'{f}: computation file includes {target} from another subsystem')
    return out


def cycles(edges):
    # Tarjan's strongly connected components; any component of two or more files is a cycle.
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]
    sys.setrecursionlimit(10000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append('include cycle: ' + ', '.join(sorted(comp)))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return out


if __name__ == '__main__':
    sys.exit(main())
