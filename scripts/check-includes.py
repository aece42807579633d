#!/usr/bin/env python3
"""Holds every quoted #include of the tree against the folder order.

The library's folders may include their own folder and lower ones only; the
order is the subsystem list in library/CMakeLists.txt (lowest first), with
library/ itself on top.  The platform's folders may include the folders
that the table in platform/README.md allows them; nothing of the platform
includes the library.  A folder's private headers (beside its sources, not
under platform/include/) serve that folder alone.  The host (tools/), the
tests, benchmarks and fuzz targets stand above everything.

Usage: check-includes.py ROOT [--graph]
  --graph  prints the folder graph (who includes whom, with counts) and the
           circles in it, and checks nothing.
Exit status 1 with one line per include that breaks the order.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.cc', '.inl')
# Folders above everything: they may include any folder of the tree.
TOP = ('tools', 'tests', 'benchmarks', 'fuzz')


def library_order(root):
    text = open(os.path.join(root, 'library', 'CMakeLists.txt')).read()
    found = re.search(r'set\(subsystem_dirs\s+([^)]*)\)', text)
    if not found:
        sys.exit('check-includes: no subsystem_dirs list in library/CMakeLists.txt')
    return found.group(1).split() + ['library']


def platform_table(root):
    """Rows of the README's table: | `folder/` | stands in for | `a/`, `b/` |."""
    allowed = {}
    for line in open(os.path.join(root, 'platform', 'README.md')):
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) != 3 or not cells[0].startswith('`'):
            continue
        folder = cells[0].strip('`').rstrip('/')
        allowed[folder] = {c.strip('`').rstrip('/') for c in re.findall(r'`[^`]+`', cells[2])}
    if not allowed:
        sys.exit('check-includes: no folder table in platform/README.md')
    return allowed


class Tree:
    def __init__(self, root):
        self.root = root
        self.order = library_order(root)
        self.rank = {folder: i for i, folder in enumerate(self.order)}

    def unit(self, path):
        """(kind, folder, private) of a path relative to the root."""
        parts = path.split('/')
        if parts[0] == 'platform' and len(parts) > 2:
            if parts[1] == 'include':
                return ('platform', parts[2], False) if len(parts) > 3 else None
            return ('platform', parts[1], True)
        if parts[0] in TOP:
            return ('top', parts[0], True)
        for depth in (2, 1):
            folder = '/'.join(parts[:depth])
            if folder in self.rank and len(parts) > depth:
                return ('library', folder, False)
        return None

    def resolve(self, source, name):
        here = os.path.dirname(source)
        for base in (here, '', 'platform/include'):
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(os.path.join(self.root, candidate)):
                return candidate
        return None

    def includes(self):
        """Yields (source, line number, include text, resolved path)."""
        for top, dirs, files in os.walk(self.root):
            rel = os.path.relpath(top, self.root)
            dirs[:] = sorted(d for d in dirs if not d.startswith('.') and
                             not (rel == '.' and d == 'build'))
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                source = os.path.normpath(os.path.join(rel, name))
                with open(os.path.join(self.root, source), errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        found = INCLUDE.match(line)
                        if found:
                            target = self.resolve(source, found.group(1))
                            if target:
                                yield source, number, found.group(1), target


def breaks(tree, allowed, source, target):
    """Why SOURCE may not include TARGET, or None."""
    mine, theirs = tree.unit(source), tree.unit(target)
    if mine is None or theirs is None or mine[:2] == theirs[:2]:
        return None
    kind, folder, _ = mine
    if kind == 'top':
        return None
    if theirs[2]:
        return 'a private header of %s/' % theirs[1]
    if kind == 'platform':
        if theirs[0] != 'platform':
            return 'the platform includes the library'
        if folder not in allowed:
            return 'platform/%s/ has no row in platform/README.md' % folder
        if theirs[1] not in allowed[folder]:
            return 'platform/%s/ may not include %s/' % (folder, theirs[1])
        return None
    if theirs[0] == 'top':
        return 'the library includes %s/' % theirs[1]
    if theirs[0] == 'library' and tree.rank[theirs[1]] > tree.rank[folder]:
        return '%s/ stands below %s/' % (folder, theirs[1])
    return None


def graph(tree):
    edges = {}
    for source, _, _, target in tree.includes():
        mine, theirs = tree.unit(source), tree.unit(target)
        if mine and theirs and mine[0] != 'top' and mine[:2] != theirs[:2]:
            key = ('%s:%s' % mine[:2], '%s:%s' % theirs[:2])
            edges[key] = edges.get(key, 0) + 1
    for (a, b), count in sorted(edges.items()):
        print('%s -> %s (%d)' % (a, b, count))
    # Circles: the strongly connected parts with more than one folder.
    nodes = sorted({n for edge in edges for n in edge})
    succ = {n: [b for (a, b) in edges if a == n] for n in nodes}
    index, low, stack, on, parts = {}, {}, [], set(), []

    def visit(n):
        index[n] = low[n] = len(index)
        stack.append(n)
        on.add(n)
        for m in succ[n]:
            if m not in index:
                visit(m)
                low[n] = min(low[n], low[m])
            elif m in on:
                low[n] = min(low[n], index[m])
        if low[n] == index[n]:
            part = []
            while True:
                m = stack.pop()
                on.discard(m)
                part.append(m)
                if m == n:
                    break
            if len(part) > 1:
                parts.append(sorted(part))

    sys.setrecursionlimit(10000)
    for n in nodes:
        if n not in index:
            visit(n)
    ties = sorted({tuple(sorted((a, b))) for (a, b) in edges if (b, a) in edges})
    print('two-way ties: %d' % len(ties))
    for a, b in ties:
        print('  %s <-> %s' % (a, b))
    print('circles: %d' % len(parts))
    for part in parts:
        print('  ' + ' '.join(part))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tree = Tree(sys.argv[1])
    if '--graph' in sys.argv[2:]:
        graph(tree)
        return 0
    allowed = platform_table(tree.root)
    failures = 0
    for source, number, name, target in tree.includes():
        why = breaks(tree, allowed, source, target)
        if why:
            print('%s:%d: #include "%s": %s' % (source, number, name, why))
            failures += 1
    if failures:
        print('%d include(s) break the folder order' % failures)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
