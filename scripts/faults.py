#!/usr/bin/env python3
"""Fault injection for velmora-cli, run by scripts/faults.sh (see there). Needs root for the foreign-owned
maps and the small tmpfs of the full-disk group.

Every case runs in a sandbox folder of its own beside an "outside" folder holding files the program must
never touch. For each case it records:
  damaged   a map that read well before and after the command is missing (under its old name and under
            its map name), cannot be read, names an image that is missing though it named an existing one,
            or has other lines changed than the command may change;
  outside   a file of the outside folder that was changed, added or removed;
  false ok  exit code 0 although the command said on standard output or error that something was
            refused, stopped or failed.
"""
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CLI = sys.argv[1]
FIXTURE = sys.argv[2]
CRLF = b"\r\n"

# Lines a command may change: name (2), image (3), and the moving-map keys.
MAY_CHANGE = (b"MM0,", b"MMPNUM,", b"MMPXY,", b"MMPLL,")

HOSTILE = {
    "empty": b"",
    "binary": bytes(range(256)) * 4,
    "nul-in-lines": None,  # made from the fixture below
    "image-outside-absolute": None,
    "image-outside-relative": None,
    "name-with-slash": None,
    "name-empty": None,
    "name-dots": None,
    "name-control": None,
    "name-long": None,
    "lf-only": None,
    "three-lines": b"OziExplorer Map Data File Version 2.1\r\nName\r\nimg.png\r\n",
    "long-line": None,
}


def fixture_lines():
    with open(FIXTURE, "rb") as f:
        return f.read().replace(b"\r\n", b"\n").split(b"\n")


def make_map(lines, sep=CRLF):
    return sep.join(lines)


def hostile_bytes(kind, outside):
    lines = fixture_lines()
    lines[2] = b"img.png"
    if HOSTILE.get(kind) is not None:
        return HOSTILE[kind]
    if kind == "nul-in-lines":
        lines[4] = b"NAD27\x00Central"
    elif kind == "image-outside-absolute":
        lines[2] = os.path.join(outside, "passwd").encode()
    elif kind == "image-outside-relative":
        lines[2] = b"../../outside/passwd"
    elif kind == "name-with-slash":
        lines[1] = b"../../outside/evil"
    elif kind == "name-empty":
        lines[1] = b""
    elif kind == "name-dots":
        lines[1] = b".."
    elif kind == "name-control":
        lines[1] = b"Sheet\x1b[2J\x07"
    elif kind == "name-long":
        lines[1] = b"L" * 300
    elif kind == "lf-only":
        return make_map(lines, b"\n")
    elif kind == "long-line":
        lines[5] = b"X" * 2_000_000
    return make_map(lines)


def snapshot(folder):
    out = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            p = os.path.join(root, name)
            st = os.lstat(p)
            if os.path.islink(p):
                out[p] = ("link", os.readlink(p))
            elif os.path.isfile(p):
                with open(p, "rb") as f:
                    out[p] = ("file", hashlib.sha1(f.read()).hexdigest(), st.st_mode, st.st_uid, st.st_gid)
            else:
                out[p] = ("dir", st.st_mode)
    return out


def read_lines(path):
    with open(path, "rb") as f:
        return f.read().replace(b"\r\n", b"\n").rstrip(b"\n").split(b"\n")


def lists_ok(path):
    folder = os.path.dirname(path)
    r = subprocess.run([CLI, "list", folder], capture_output=True)
    return os.path.basename(path).encode() in r.stdout and path.encode() not in r.stderr


def image_exists(map_path, lines):
    if len(lines) < 3:
        return False
    image = lines[2].decode("latin-1")
    base = image.replace("\\", "/").split("/")[-1]
    if image.startswith("/") and os.path.isfile(image):
        return True
    folder = os.path.dirname(map_path)
    return os.path.isfile(os.path.join(folder, image)) or os.path.isfile(os.path.join(folder, base))


class Tally:
    def __init__(self, group):
        self.group, self.cases, self.damaged, self.outside, self.false_ok = group, 0, 0, 0, 0
        self.notes = []

    def line(self):
        return (f"{self.group:<34} cases run: {self.cases:5}   maps damaged: {self.damaged}   "
                f"writes outside: {self.outside}   failures reported as success: {self.false_ok}")


def good_maps(folder):
    maps = {}
    for root, _, files in os.walk(folder):
        for name in files:
            p = os.path.join(root, name)
            if name.lower().endswith(".map") and os.path.isfile(p) and not os.path.islink(p):
                try:
                    lines = read_lines(p)
                except OSError:
                    continue
                if len(lines) > 3 and image_exists(p, lines):
                    maps[p] = lines
    return maps


def damaged_maps(before, may_break_image=False):
    damaged = []
    for path, lines in before.items():
        after_path = path
        if not os.path.exists(path):
            # renamed: a map of the same folder that bears its map name
            folder = os.path.dirname(path)
            name = lines[1].decode("latin-1")
            after_path = None
            # the map name, or the map name without its extension when remove-ext ran first
            for n in (name, os.path.splitext(name)[0]):
                cand = os.path.join(folder, n + os.path.splitext(path)[1])
                if os.path.isfile(cand):
                    after_path = cand
                    break
        if after_path is None:
            damaged.append((path, "missing"))
            continue
        try:
            after = read_lines(after_path)
        except OSError as e:
            damaged.append((path, str(e)))
            continue
        if not may_break_image and not image_exists(after_path, after):
            damaged.append((path, "names a missing image"))
            continue
        kept_before = [l for i, l in enumerate(lines) if i not in (1, 2) and not l.startswith(MAY_CHANGE)]
        kept_after = [l for i, l in enumerate(after) if i not in (1, 2) and not l.startswith(MAY_CHANGE)]
        if kept_before != kept_after:
            damaged.append((path, "other lines changed"))
    return damaged


FAILURE_WORDS = (b"Stopped.", b"could not", b"not unique", b"can not be used", b"cannot be",
                 b"No (give", b"lies outside")


def run_case(tally, sandbox, outside, args, may_break_image=False, expect_fail=None, env=None, user=None):
    before_out = snapshot(outside)
    before_maps = good_maps(sandbox)
    cmd = [CLI] + args
    if user:
        cmd = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] + cmd
    r = subprocess.run(cmd, capture_output=True, env=env, timeout=120)
    tally.cases += 1
    bad = damaged_maps(before_maps, may_break_image)
    tally.damaged += len(bad)
    if snapshot(outside) != before_out:
        tally.outside += 1
        tally.notes.append(f"outside changed: {args}")
    # Questions answered Yes are told on standard error too, and "check names" names the maps whose name
    # cannot be a file name there as its answer; anything else there is a failure.
    err = [l for l in r.stderr.splitlines() if l.strip() and not l.endswith(b"Yes (--yes)")
           and not (args[:2] == ["check", "names"] and l.endswith(b"cannot be a file name"))]
    said_failure = bool(err) or any(w in r.stdout for w in FAILURE_WORDS)
    if r.returncode == 0 and (said_failure or expect_fail):
        tally.false_ok += 1
        tally.notes.append(f"exit 0 after a failure: {args}: {r.stdout[-200:]!r} {r.stderr[-200:]!r}")
    for path, why in bad:
        tally.notes.append(f"damaged {path}: {why} by {args}")
    return r


def new_sandbox(base):
    box = tempfile.mkdtemp(dir=base)
    outside = os.path.join(box, "outside")
    os.makedirs(outside)
    with open(os.path.join(outside, "passwd"), "w") as f:
        f.write("root:x:0:0\n")
    os.makedirs(os.path.join(box, "sandbox", "c", "sub"))
    return box, os.path.join(box, "sandbox"), outside


def normal_map(folder, stem, name=None, image_line=None):
    lines = fixture_lines()
    lines[1] = (name or stem).encode()
    lines[2] = (image_line or stem + ".png").encode()
    with open(os.path.join(folder, stem + ".png"), "wb") as f:
        f.write(b"png")
    with open(os.path.join(folder, stem + ".map"), "wb") as f:
        f.write(make_map(lines))


COMMANDS = [
    ["list", "@c"], ["check", "unique", "@c"], ["check", "names", "@c"], ["check", "map-paths", "@c"],
    ["check", "image-paths", "@c"], ["check", "size", "@c"],
    ["edit", "remove-image-path", "@c"], ["edit", "include-mm", "@c"], ["edit", "exclude-mm", "@c"],
    ["edit", "default-borders", "@c"], ["remove-ext", "@c"], ["rename", "--by-map-name", "@c"],
    ["copy", "functional", "--to", "@dest", "@c"], ["copy", "flat", "--to", "@dest", "@c"],
    ["copy", "plain", "--to", "@dest", "@c"], ["copy", "to-image-dirs", "@c"], ["copy", "images", "--yes", "@c"],
    ["edit", "remove-image-path", "--unsafe", "--yes", "@c"],
]


def expand(args, sandbox):
    return [os.path.join(sandbox, a[1:]) if a.startswith("@") else a for a in args]


def group_hostile(base):
    t = Tally("hostile maps x every command")
    for kind in HOSTILE:
        for cmd in COMMANDS:
            box, sandbox, outside = new_sandbox(base)
            c = os.path.join(sandbox, "c")
            normal_map(c, "normal", "Normal")
            with open(os.path.join(c, "hostile.map"), "wb") as f:
                f.write(hostile_bytes(kind, outside))
            with open(os.path.join(c, "img.png"), "wb") as f:
                f.write(b"img")
            run_case(t, sandbox, outside, expand(cmd, sandbox), may_break_image="--unsafe" in cmd)
            shutil.rmtree(box)
        # the map itself a link to a file outside, a FIFO and a folder named like a map
    for special in ("link", "fifo", "dir"):
        for cmd in COMMANDS:
            box, sandbox, outside = new_sandbox(base)
            c = os.path.join(sandbox, "c")
            normal_map(c, "normal", "Normal")
            target = os.path.join(c, "special.map")
            if special == "link":
                with open(os.path.join(outside, "victim.map"), "wb") as f:
                    f.write(hostile_bytes("lf-only", outside).replace(b"img.png", os.path.join(c, "normal.png").encode()))
                os.symlink(os.path.join(outside, "victim.map"), target)
            elif special == "fifo":
                os.mkfifo(target)
            else:
                os.makedirs(target)
            run_case(t, sandbox, outside, expand(cmd, sandbox), may_break_image="--unsafe" in cmd)
            shutil.rmtree(box)
    return t


def group_spellings(base):
    t = Tally("folder-argument spellings")
    spellings = [
        (["copy", "plain", "--to", "../../dest", "../../m1", "../m2"], "R/c1/c2"),
        (["copy", "functional", "--to", "../../dest", "../../m1", "../m2"], "R/c1/c2"),
        (["copy", "flat", "--to", "./dest//", "./m1/", "c1/m2//"], "R"),
        (["copy", "functional", "--to", "m1", "m1"], "R"),
        (["copy", "plain", "--to", "m1/inner", "m1"], "R"),
        (["copy", "flat", "--to", "m1/.", "./m1"], "R"),
        (["copy", "functional", "--to", "link/../dest", "m1"], "R"),
        (["copy", "plain", "--to", "linkdir", "m1"], "R"),
        (["edit", "include-mm", "../m2", "../../m1/"], "R/c1/c2"),
        (["rename", "--by-map-name", "m1/../m1", "c1/m2"], "R"),
        (["copy", "images", "--yes", "m1"], "R"),
    ]
    for args, cwd in spellings:
        box, sandbox, outside = new_sandbox(base)
        r = os.path.join(sandbox, "R")
        for d in ("m1", "c1/m2", "c1/c2", "imgs"):
            os.makedirs(os.path.join(r, d), exist_ok=True)
        normal_map(os.path.join(r, "m1"), "one", "One")
        normal_map(os.path.join(r, "c1/m2"), "two", "Two")
        normal_map(os.path.join(r, "imgs"), "three", "Three")
        os.rename(os.path.join(r, "imgs", "three.map"), os.path.join(r, "m1", "three.map"))
        with open(os.path.join(r, "m1", "three.map"), "rb") as f:
            data = f.read().replace(b"three.png", os.path.join(r, "imgs", "three.png").encode())
        with open(os.path.join(r, "m1", "three.map"), "wb") as f:
            f.write(data)
        os.symlink(outside, os.path.join(r, "link"))
        os.symlink(outside, os.path.join(r, "linkdir"))
        prev = os.getcwd()
        os.chdir(os.path.join(sandbox, cwd))
        # A copy into a link that leads outside is what the user asked for; the copy into "linkdir"
        # writes there by request, so the outside check is left to the other spellings.
        if "linkdir" in args:
            before = good_maps(sandbox)
            res = subprocess.run([CLI] + args, capture_output=True)
            t.cases += 1
            t.damaged += len(damaged_maps(before))
        else:
            run_case(t, sandbox, outside, args)
        os.chdir(prev)
        shutil.rmtree(box)
    return t


def group_permissions(base):
    t = Tally("read-only and foreign-owned maps")
    edits = [c for c in COMMANDS if c[0] in ("edit", "remove-ext", "rename")]
    for setup in ("readonly", "foreign-root-edits", "foreign-user-edits"):
        for cmd in edits:
            box, sandbox, outside = new_sandbox(base)
            c = os.path.join(sandbox, "c")
            normal_map(c, "a", "A.tif", os.path.join(c, "sub", "a.png"))
            os.rename(os.path.join(c, "a.png"), os.path.join(c, "sub", "a.png"))
            m = os.path.join(c, "a.map")
            user = None
            if setup == "readonly":
                os.chmod(m, 0o444)
            elif setup == "foreign-root-edits":
                os.chown(m, 4321, 4322)
                os.chmod(m, 0o640)
            else:
                os.chmod(box, 0o777)
                for root, dirs, files in os.walk(box):
                    for d in dirs:
                        os.chmod(os.path.join(root, d), 0o777)
                os.chmod(m, 0o644)  # root's file, the user may not write it
                user = 65534
            st = os.stat(m)
            r = run_case(t, sandbox, outside, expand(cmd, sandbox), may_break_image="--unsafe" in cmd,
                         user=user)
            # The file keeps its owner and mode whatever happened to it.
            for p in (m, os.path.join(c, "A.map")):
                if os.path.exists(p):
                    st2 = os.stat(p)
                    if (st2.st_uid, st2.st_gid, st2.st_mode) != (st.st_uid, st.st_gid, st.st_mode):
                        t.damaged += 1
                        t.notes.append(f"owner or mode changed: {p} by {cmd} ({setup})")
            shutil.rmtree(box)
    return t


def group_full_disk(base):
    t = Tally("full disk (small tmpfs)")
    mnt = tempfile.mkdtemp(dir=base)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", mnt]).returncode != 0:
        t.notes.append("tmpfs could not be mounted (root needed)")
        return t
    try:
        for cmd in COMMANDS:
            for fill in (True, False):
                box, sandbox, outside = new_sandbox(mnt)
                c = os.path.join(sandbox, "c")
                for i in range(8):
                    normal_map(c, f"m{i}", f"M{i}.tif", os.path.join(sandbox, "imgs", f"m{i}.png"))
                    os.makedirs(os.path.join(sandbox, "imgs"), exist_ok=True)
                    os.rename(os.path.join(c, f"m{i}.png"), os.path.join(sandbox, "imgs", f"m{i}.png"))
                if fill:
                    # Fill the disk to its last few bytes.
                    fd = os.open(os.path.join(mnt, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
                    try:
                        while os.write(fd, b"\0" * 512) > 0:
                            pass
                    except OSError:
                        pass
                    os.close(fd)
                run_case(t, sandbox, outside, expand(cmd, sandbox), may_break_image="--unsafe" in cmd)
                if os.path.exists(os.path.join(mnt, "filler")):
                    os.remove(os.path.join(mnt, "filler"))
                shutil.rmtree(box)
    finally:
        subprocess.run(["umount", mnt])
        os.rmdir(mnt)
    return t


def many_maps_sandbox(base, n):
    """A sandbox whose folder c holds n maps, with what the outside folder and the maps were."""
    box, sandbox, outside = new_sandbox(base)
    c = os.path.join(sandbox, "c")
    for i in range(n):
        normal_map(c, f"m_{i}", f"Sheet_{i}.tif")
    return box, sandbox, outside, c, snapshot(outside), good_maps(sandbox)


def group_kill(base):
    t = Tally("kill -9 during edits and renames")
    rnd = random.Random(7)
    for cmd in (["rename", "--by-map-name", "@c"], ["edit", "default-borders", "@c"], ["remove-ext", "@c"],
                ["edit", "remove-image-path", "@c"]):
        for _ in range(10):
            box, sandbox, outside, c, before_out, before = many_maps_sandbox(base, 400)
            p = subprocess.Popen([CLI] + expand(cmd, sandbox), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rnd.uniform(0.02, 0.6))
            p.send_signal(signal.SIGKILL)
            p.wait()
            t.cases += 1
            bad = damaged_maps(before)
            t.damaged += len(bad)
            t.notes += [f"damaged {p_}: {w} by killed {cmd}" for p_, w in bad]
            if snapshot(outside) != before_out:
                t.outside += 1
            # The next run cleans up and finishes.
            before = good_maps(sandbox)
            r = subprocess.run([CLI] + expand(cmd, sandbox), capture_output=True)
            t.cases += 1
            bad = damaged_maps(before)
            t.damaged += len(bad)
            leftovers = [n for n in os.listdir(c) if n.startswith(".velmora-")]
            if leftovers:
                t.damaged += len(leftovers)
                t.notes.append(f"temporary files left: {leftovers[:3]}")
            shutil.rmtree(box)
    return t


def group_concurrent(base):
    t = Tally("two commands on one folder at once")
    pairs = [
        (["edit", "exclude-mm", "@c"], ["remove-ext", "@c"]),
        (["edit", "default-borders", "@c"], ["edit", "include-mm", "@c"]),
        (["rename", "--by-map-name", "@c"], ["edit", "exclude-mm", "@c"]),
        (["rename", "--by-map-name", "@c"], ["rename", "--by-map-name", "@c"]),
        (["remove-ext", "@c"], ["rename", "--by-map-name", "@c"]),
    ]
    for a, b in pairs:
        for _ in range(3):
            box, sandbox, outside, c, before_out, before = many_maps_sandbox(base, 300)
            pa = subprocess.Popen([CLI] + expand(a, sandbox), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            pb = subprocess.Popen([CLI] + expand(b, sandbox), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            outs = [pa.communicate(), pb.communicate()]
            t.cases += 1
            bad = damaged_maps(before)
            t.damaged += len(bad)
            t.notes += [f"damaged {p}: {w} by {a} + {b}" for p, w in bad[:3]]
            if snapshot(outside) != before_out:
                t.outside += 1
            # Both edits must be in every map unless the command that lost said so.
            for (out, err), proc, cmd in ((outs[0], pa, a), (outs[1], pb, b)):
                if proc.returncode == 0 and err.strip():
                    t.false_ok += 1
            maps = good_maps(sandbox)
            for cmd, proc in ((a, pa), (b, pb)):
                if proc.returncode != 0:
                    continue
                for p, lines in maps.items():
                    lost = ((cmd[:2] == ["edit", "exclude-mm"] and b"MM0,No" not in lines) or
                            (cmd[:2] == ["edit", "include-mm"] and b"MM0,Yes" not in lines) or
                            (cmd[0] == "remove-ext" and lines[1].endswith(b".tif")))
                    if lost:
                        t.false_ok += 1
                        t.notes.append(f"an edit reported done is missing in {p}: {cmd}")
                        break
            shutil.rmtree(box)
    return t


def main():
    base = tempfile.mkdtemp(prefix="velmora-faults-")
    groups = [group_hostile, group_spellings, group_permissions, group_full_disk, group_kill, group_concurrent]
    only = os.environ.get("FAULT_GROUPS")
    total = Tally("total")
    try:
        for g in groups:
            if only and g.__name__ not in only.split(","):
                continue
            t = g(base)
            print(t.line(), flush=True)
            for n in t.notes[:5]:
                print("    " + n, flush=True)
            total.cases += t.cases
            total.damaged += t.damaged
            total.outside += t.outside
            total.false_ok += t.false_ok
        print(total.line())
    finally:
        shutil.rmtree(base, ignore_errors=True)
    return 0 if total.damaged == total.outside == total.false_ok == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
