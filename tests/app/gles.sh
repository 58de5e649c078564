#!/usr/bin/env bash
# The town and the HUD drawn through desktop GL and through GLES (--gles) look the same: the same
# things in the same places, with a small per-pixel difference at most.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
command -v python3 >/dev/null || { echo "skip: no python3 to read the pictures"; exit 77; }
fail=0
for scene in MainMenu MyTestScene; do
  for api in gl gles; do
    flag=""
    [ "$api" = gles ] && flag="--gles"
    out=$("$bin" --headless --scene "$scene" --frames 90 --size 480x270 --user-dir "$tmp/u-$scene-$api" \
      --screenshot "$tmp/$scene-$api.png" $flag 2>&1) || { echo "FAIL: $scene $api exited: $out"; fail=1; }
    grep -q "OpenGL ES" <<<"$out"
    es=$?
    if [ "$api" = gles ] && [ $es -ne 0 ]; then echo "FAIL: $scene --gles made no ES context: $out"; fail=1; fi
    if [ "$api" = gl ] && [ $es -eq 0 ]; then echo "FAIL: $scene without --gles made an ES context"; fail=1; fi
  done
  python3 - "$tmp/$scene-gl.png" "$tmp/$scene-gles.png" "$scene" <<'PY' || fail=1
import struct, sys, zlib
def read(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    pos, idat, w = 8, b'', 0
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
            bpp = {2: 3, 6: 4}[ctype]
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows
gw, gh, gb, g = read(sys.argv[1])
ew, eh, eb, e = read(sys.argv[2])
if (gw, gh) != (ew, eh):
    sys.exit(f"FAIL: {sys.argv[3]}: sizes {gw}x{gh} and {ew}x{eh}")
over, total, colours = 0, 0, set()
for y in range(gh):
    for x in range(gw):
        pg, pe = g[y][x * gb:x * gb + 3], e[y][x * eb:x * eb + 3]
        colours.add(bytes(v >> 4 for v in pg))
        total += max(abs(pg[i] - pe[i]) for i in range(3))
        over += max(abs(pg[i] - pe[i]) for i in range(3)) > 6
mean, share = total / (gw * gh), over / (gw * gh)
print(f"{sys.argv[3]}: mean difference {mean:.3f}, {share * 100:.3f}% of pixels over 6, {len(colours)} colours")
if len(colours) < 20:
    sys.exit(f"FAIL: {sys.argv[3]}: the picture is nearly blank")
if mean > 1.0 or share > 0.005:
    sys.exit(f"FAIL: {sys.argv[3]}: the GLES picture differs")
PY
done
[ $fail -eq 0 ] && echo "ok   the town and the HUD look the same through GL and GLES"
exit $fail
