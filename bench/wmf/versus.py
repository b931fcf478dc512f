#!/usr/bin/env python3
"""mural-render against libwmf's wmf2gd on metafiles (files, or every .wmf
of a folder), one process per file as each is used: every file is converted by mural-render at
its own default size, and by wmf2gd at the same size (--maxwidth, --maxheight,
--maxsize); the two take turns RUNS times and the medians are compared.
For a few files (16 or fewer) prints a table of them; for more, the totals,
the files where mural-render is slower, the small pictures (under 100,000
pixels) on their own, and the largest output.
  bench/wmf/versus.py [--runs=N] [--tsv=FILE] [--before=MURAL_RENDER] MURAL_RENDER PATH...
RUNS is 5 unless given; the TSV file receives one line per file: name, width,
height, mural-render ms, wmf2gd ms (and the other build's ms). --before names
a second build of mural-render (a change's before) that takes its turn with
the two on every file, at its own default size, and gets a column of its own."""
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time


def png_size(path):
    try:
        with open(path, 'rb') as f:
            head = f.read(24)
        return struct.unpack('>II', head[16:24]) if head[1:4] == b'PNG' else None
    except OSError:
        return None


def timed(argv):
    start = time.perf_counter()
    ok = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    return (time.perf_counter() - start) * 1000, ok


def main():
    args = sys.argv[1:]
    runs, tsv, before = 5, None, None
    while args and args[0].startswith('--'):
        name, _, value = args.pop(0).partition('=')
        if name == '--runs':
            runs = int(value)
        elif name == '--tsv':
            tsv = open(value, 'w')
        elif name == '--before':
            before = value
        else:
            sys.exit(__doc__)
    if len(args) < 2:
        sys.exit(__doc__)
    render, paths = args[0], args[1:]
    files = []
    for path in paths:
        if os.path.isdir(path):
            files += sorted(os.path.join(path, n) for n in os.listdir(path) if n.lower().endswith('.wmf'))
        else:
            files.append(path)
    work = tempfile.mkdtemp()
    ours_png, theirs_png = os.path.join(work, 'mural.png'), os.path.join(work, 'wmf2gd.png')
    rows, failed = [], []
    for path in files:
        name = os.path.basename(path)
        ours = [render, path, ours_png]
        # A first run of each, not counted, warms the caches and tells the size.
        if not timed(ours)[1] or not png_size(ours_png):
            failed.append(name)
            continue
        w, h = png_size(ours_png)
        theirs = ['wmf2gd', f'--maxwidth={w}', f'--maxheight={h}', '--maxsize', '-o', theirs_png, path]
        timed(theirs)
        # The earlier build as it is used, at its own default size.
        old = [before, path, os.path.join(work, 'before.png')] if before else None
        if old:
            timed(old)
        a, b, c = [], [], []
        for _ in range(runs):
            a.append(timed(ours)[0])
            b.append(timed(theirs)[0])
            if old:
                c.append(timed(old)[0])
        rows.append((name, w, h, statistics.median(a), statistics.median(b)) + ((statistics.median(c),) if old else ()))
        if tsv:
            tsv.write('\t'.join([name, str(w), str(h)] + ['%.2f' % v for v in rows[-1][3:]]) + '\n')
    if not rows:
        sys.exit('no metafile converted')
    if len(rows) <= 16:
        print(f'medians of {runs} runs, each tool once per file in turn\n')
        if before:
            print('| metafile to PNG | size | mural-render before | mural-render | wmf2gd | before / wmf2gd | mural-render / wmf2gd |')
            print('|---|---|---|---|---|---|---|')
            for r in rows:
                print('| %s | %dx%d | %.1f ms | %.1f ms | %.1f ms | %.2fx | %.2fx |'
                      % (r[0], r[1], r[2], r[5], r[3], r[4], r[5] / r[4], r[3] / r[4]))
        else:
            print('| metafile to PNG | size | mural-render | wmf2gd | mural-render / wmf2gd |')
            print('|---|---|---|---|---|')
            for r in rows:
                print('| %s | %dx%d | %.1f ms | %.1f ms | %.2fx |' % (r[0], r[1], r[2], r[3], r[4], r[3] / r[4]))
        if failed:
            print('not converted by mural-render: ' + ', '.join(failed))
        return

    def summary(label, subset):
        if not subset:
            return
        ours = sum(r[3] for r in subset)
        theirs = sum(r[4] for r in subset)
        slower = sum(r[3] > r[4] for r in subset)
        line = ('%-26s %4d files  mural-render %9.1f ms  wmf2gd %9.1f ms  ratio %.2fx  slower on %d'
                % (label, len(subset), ours, theirs, ours / theirs, slower))
        if before:
            old = sum(r[5] for r in subset)
            line += ('  |  before %9.1f ms  ratio %.2fx  slower on %d  after / before %.2fx'
                     % (old, old / theirs, sum(r[5] > r[4] for r in subset), ours / old))
        print(line)

    print(f'medians of {runs} runs, each tool once per file in turn')
    summary('all', rows)
    summary('under 100 kpx', [r for r in rows if r[1] * r[2] < 100_000])
    summary('100 kpx to 1 Mpx', [r for r in rows if 100_000 <= r[1] * r[2] < 1_000_000])
    summary('1 Mpx and over', [r for r in rows if r[1] * r[2] >= 1_000_000])
    print('per-file ratio: median %.2fx, worst %.2fx'
          % (statistics.median(r[3] / r[4] for r in rows), max(r[3] / r[4] for r in rows)))
    big = max(rows, key=lambda r: r[1] * r[2])
    print('largest output: %s, %dx%d (%.1f megapixels)' % (big[0], big[1], big[2], big[1] * big[2] / 1e6))
    if failed:
        print('not converted by mural-render (left out): ' + ', '.join(failed))
    print('slowest against wmf2gd (mural-render ms, wmf2gd ms, size, file):')
    for r in sorted(rows, key=lambda r: r[4] / r[3])[:10]:
        print('  %8.1f %8.1f  %5dx%-5d %s' % (r[3], r[4], r[1], r[2], r[0]))


if __name__ == '__main__':
    main()
