#!/usr/bin/env python3
"""Holds every interface identifier of the tree to one declaration.

Two declarations of one identifier with other operations let a caller that
asks for one of them call through the other's table; two with the same
operations are still two names for one thing. Declarations are the
interface structs (`static constexpr IID iid = MakeGuid("{...}")` right
inside `struct Name`) and the interface macros (`VELTRAXIS_..._FACE`,
`..._MARKER`, `..._INTERFACE` given a name and an identifier text). Test
doubles may answer an interface but never declare one.

Usage: check-interface-ids.py ROOT (tests/tree, the fixture trees, left out)
Exit status 1 with one line per identifier declared more than once.
"""
import collections
import os
import re
import sys

STRUCT = re.compile(r'struct\s+(\w+)\b[^;{]*\{(?:\s*//[^\n]*)*\s*static\s+constexpr\s+IID\s+iid\s*=\s*'
                    r'MakeGuid\("\{([0-9A-Fa-f-]{36})\}"\)')
MACRO = re.compile(r'^\s*(VELTRAXIS_\w+)\((\w+),\s*"\{([0-9A-Fa-f-]{36})\}"', re.M)
SKIP = {'build', '.git'}
# The checks' own fixture trees, which break the rules on purpose.
FIXTURES = os.path.join('tests', 'tree')


def declarations(root):
    found = collections.defaultdict(list)
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP and not d.startswith('build') and
                         os.path.relpath(os.path.join(folder, d), root) != FIXTURES)
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, name)
            text = open(path, encoding='utf-8', errors='replace').read()
            where = os.path.relpath(path, root)
            for match in STRUCT.finditer(text):
                line = text.count('\n', 0, match.start()) + 1
                found[match.group(2).upper()].append((where, line, match.group(1)))
            for match in MACRO.finditer(text):
                line = text.count('\n', 0, match.start()) + 1
                found[match.group(3).upper()].append((where, line, match.group(2)))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    twice = 0
    for guid, places in sorted(declarations(sys.argv[1]).items()):
        if len(places) < 2:
            continue
        twice += 1
        print('{%s}: ' % guid + '; '.join('%s:%d %s' % place for place in places))
    if twice:
        print('%d identifier(s) declared more than once' % twice)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
