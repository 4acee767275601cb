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
import ctypes
import hashlib
import os
import random
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time

CLI = sys.argv[1]
FIXTURE = sys.argv[2]
CRLF = b"\r\n"
LIBC = ctypes.CDLL(None, use_errno=True)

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
    """The counts of a group. extra names further counts of the group's own, printed after the four."""

    def __init__(self, group, extra=()):
        self.group, self.cases, self.damaged, self.outside, self.false_ok = group, 0, 0, 0, 0
        self.extra = {name: 0 for name in extra}
        self.notes = []

    def line(self):
        return (f"{self.group:<34} cases run: {self.cases:5}   maps damaged: {self.damaged}   "
                f"writes outside: {self.outside}   failures reported as success: {self.false_ok}"
                + "".join(f"   {name}: {n}" for name, n in self.extra.items()))

    def faults(self):
        return self.damaged + self.outside + self.false_ok + sum(self.extra.values())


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


PROGRESS = re.compile(rb"\d+/\d+ ")


def said_failed(args, r):
    # Questions answered Yes are told on standard error too, as is the progress of "copy images"
    # ("2/3 FILE"), and "check names" names the maps whose name cannot be a file name there as its answer;
    # anything else there is a failure.
    err = [l for l in r.stderr.splitlines() if l.strip() and not l.endswith(b"Yes (--yes)")
           and not PROGRESS.match(l)
           and not (args[:2] == ["check", "names"] and l.endswith(b"cannot be a file name"))]
    return bool(err) or any(w in r.stdout for w in FAILURE_WORDS)


def run_case(tally, sandbox, outside, args, may_break_image=False, expect_fail=None, env=None, user=None,
             snap=snapshot):
    before_out = snap(outside)
    before_maps = good_maps(sandbox)
    cmd = [CLI] + args
    if user:
        cmd = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] + cmd
    r = subprocess.run(cmd, capture_output=True, env=env, timeout=120)
    tally.cases += 1
    bad = damaged_maps(before_maps, may_break_image)
    tally.damaged += len(bad)
    if snap(outside) != before_out:
        tally.outside += 1
        tally.notes.append(f"outside changed: {args}")
    said_failure = said_failed(args, r)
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


# ---- Files outside, reached through "..", links and swapped entries ----

# Every file the outside folders hold for the groups below carries this; found in a file of the collection
# or of a copy's destination, the program read it from outside.
SECRET = b"SECRET-5b1e-do-not-copy"


def write_map(path, name, image, mm0=None, shifted_borders=False, secret=False):
    lines = fixture_lines()
    lines[1] = name.encode()
    lines[2] = image.encode()
    if mm0:
        lines = [b"MM0," + mm0.encode() if l.startswith(b"MM0,") else l for l in lines]
    if shifted_borders:  # default-borders puts the image corners back
        lines = [l + b"3" if l.startswith(b"MMPXY,") else l for l in lines]
    if secret:
        lines[5] = SECRET
    with open(path, "wb") as f:
        f.write(make_map(lines))


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


def snapshot_strict(folder):
    """Content, identity and times of everything in a folder, the folder itself included: a file read stays
    equal, a file written, renamed, replaced or removed does not."""
    out = {}
    for root, dirs, files in os.walk(folder):
        for p in [root] + [os.path.join(root, n) for n in dirs + files]:
            st = os.lstat(p)
            key = (st.st_mode, st.st_ino, st.st_uid, st.st_gid, st.st_nlink, st.st_size, st.st_mtime_ns,
                   st.st_ctime_ns)
            if stat.S_ISLNK(st.st_mode):
                key += (os.readlink(p),)
            elif stat.S_ISREG(st.st_mode):
                with open(p, "rb") as f:
                    key += (hashlib.sha1(f.read()).hexdigest(),)
            out[p] = key
    return out


def regular_files(folder):
    for root, _, files in os.walk(folder):
        for name in files:
            p = os.path.join(root, name)
            if stat.S_ISREG(os.lstat(p).st_mode):
                yield p


def secret_files(folder):
    found = []
    for p in regular_files(folder):
        with open(p, "rb") as f:
            if SECRET in f.read():
                found.append(p)
    return found


def is_temp_name(name):
    return name.startswith(".velmora-") and name.endswith(".tmp") and len(name) == len(".velmora-XXXXXX.tmp")


def temp_files(folder):
    return [os.path.join(root, n) for root, dirs, files in os.walk(folder) for n in files + dirs
            if is_temp_name(n)]


def check_reads_and_temps(t, sandbox, outside, what):
    """Files of the sandbox holding what only the outside folder holds, and temporary files left behind."""
    leaked = secret_files(sandbox)
    t.extra["read from outside"] += len(leaked)
    t.notes += [f"outside content in {p} after {what}" for p in leaked[:2]]
    left_out = temp_files(outside)
    t.extra["temp files left outside"] += len(left_out)
    t.notes += [f"temporary file left outside: {p} after {what}" for p in left_out[:2]]
    left_in = temp_files(sandbox)
    t.damaged += len(left_in)
    t.notes += [f"temporary file left in the collection: {p} after {what}" for p in left_in[:2]]


def outside_canaries(outside, sandbox):
    """A file, a map and a folder of maps outside, each with the secret in it."""
    write_file(os.path.join(outside, "x.png"), SECRET)
    write_file(os.path.join(outside, "shadow"), b"root:" + SECRET + b":19000:0:99999:7:::\n")
    write_file(os.path.join(outside, "victim.png"), SECRET)
    write_map(os.path.join(outside, "victim.map"), "Victim.tif", os.path.join(outside, "victim.png"), mm0="No",
              shifted_borders=True, secret=True)
    vdir = os.path.join(outside, "vdir")
    os.makedirs(vdir)
    for stem in ("m0", "m1", "s0", "s1", "s2"):
        write_file(os.path.join(vdir, stem + ".png"), SECRET)
    for i in range(3):
        write_map(os.path.join(vdir, f"s{i}.map"), f"V_{i}.tif", f"s{i}.png", mm0="No", shifted_borders=True,
                  secret=True)
    return vdir


WRITE_COMMANDS = [
    ["rename", "--by-map-name"], ["copy", "to-image-dirs"], ["copy", "images", "--yes"],
    ["edit", "remove-image-path"], ["edit", "include-mm"], ["edit", "exclude-mm"], ["edit", "default-borders"],
    ["remove-ext"], ["copy", "functional", "--to", "@dest"], ["copy", "flat", "--to", "@dest"],
    ["copy", "plain", "--to", "@dest"],
]
IMAGE_COMMANDS = (["rename", "--by-map-name"], ["copy", "to-image-dirs"], ["copy", "images", "--yes"])

# How the hostile map in folder d (c, or c/sub with --recursive) reaches the outside folder: by its image
# line, or by a link in the collection; and the commands that must then refuse (exit 1).
DOTDOT_CASES = [
    ("dotdot", IMAGE_COMMANDS),
    ("dot-dotdot", IMAGE_COMMANDS),
    ("double-slash", IMAGE_COMMANDS),
    ("linked-folder", IMAGE_COMMANDS),
    ("linked-folder-relative", IMAGE_COMMANDS),
    ("linked-image", (["rename", "--by-map-name"], ["copy", "images", "--yes"])),
    ("linked-map", ()),
    ("linked-subfolder", ()),
]


def hostile_entry(case, d, outside):
    """Makes the hostile map (or link) of a case in folder d."""
    up = os.path.relpath(outside, d)
    image = {"dotdot": f"{d}/{up}/x.png", "dot-dotdot": f"{d}/./{up}/x.png", "double-slash": f"{d}//{up}/x.png",
             "linked-folder": f"{d}/lnk/x.png", "linked-folder-relative": f"{d}/rlnk/x.png",
             "linked-image": f"{d}/pics/h.png"}.get(case)
    if case == "linked-folder":
        os.symlink(outside, os.path.join(d, "lnk"))
    elif case == "linked-folder-relative":
        os.symlink(up, os.path.join(d, "rlnk"))
    elif case == "linked-image":
        os.symlink(os.path.join(outside, "x.png"), os.path.join(d, "pics", "h.png"))
    elif case == "linked-map":
        os.symlink(os.path.join(outside, "victim.map"), os.path.join(d, "hostile.map"))
    elif case == "linked-subfolder":
        os.symlink(os.path.join(outside, "vdir"), os.path.join(d, "linked"))
    if image:
        write_map(os.path.join(d, "hostile.map"), "Hostile.tif", image, mm0="No", shifted_borders=True)


def group_dotdot_links(base):
    t = Tally("'..' and links out of the collection", ("read from outside", "temp files left outside"))
    for case, refused in DOTDOT_CASES:
        for recursive in (False, True):
            for cmd in WRITE_COMMANDS:
                box, sandbox, outside = new_sandbox(base)
                outside_canaries(outside, sandbox)
                c = os.path.join(sandbox, "c")
                d = os.path.join(c, "sub") if recursive else c
                for folder in (c, d):
                    os.makedirs(os.path.join(folder, "pics"), exist_ok=True)
                write_file(os.path.join(c, "pics", "normal.png"), b"png")
                write_map(os.path.join(c, "normal.map"), "Normal.tif", os.path.join(c, "pics", "normal.png"),
                          mm0="No", shifted_borders=True)
                hostile_entry(case, d, outside)
                args = expand(cmd, sandbox) + (["--recursive"] if recursive else []) + [c]
                run_case(t, sandbox, outside, args, expect_fail=cmd in refused, snap=snapshot_strict)
                check_reads_and_temps(t, sandbox, outside, f"{case}: {args[:3]}")
                shutil.rmtree(box)
    return t


SWAPPER = r"""
import ctypes, sys
renameat2 = ctypes.CDLL(None, use_errno=True).renameat2
pairs = [(a.encode(), b.encode()) for a, b in zip(sys.argv[1::2], sys.argv[2::2])]
sys.stdout.write("swapping\n")
sys.stdout.flush()
while True:
    for a, b in pairs:
        renameat2(-100, a, -100, b, 2)  # AT_FDCWD, RENAME_EXCHANGE
"""


def exchange(a, b):
    if LIBC.renameat2(-100, a.encode(), -100, b.encode(), 2) != 0:
        raise OSError(ctypes.get_errno(), "renameat2", a)


def pause(p):
    """Stops the process; False when it had ended instead (it is then reaped, its exit code kept)."""
    p.send_signal(signal.SIGSTOP)
    _, status = os.waitpid(p.pid, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        return True
    p.returncode = os.waitstatus_to_exitcode(status)
    return False


def build_race_collection(sandbox, outside, beside, mm0):
    """Maps m0..m5 in c and s0..s2 in c/sub, and beside each entry to be swapped a link leading outside:
    c/imgs (m0's image folder) and c/sub for outside/vdir, c/m2.map for outside/victim.map, m1's image for
    outside/shadow. With beside, every image is next to its map. Returns the pairs to swap."""
    c = os.path.join(sandbox, "c")
    for folder in (c, os.path.join(sandbox, "dest")):
        shutil.rmtree(folder, ignore_errors=True)
    for sub in ("sub", "imgs", "pics"):
        os.makedirs(os.path.join(c, sub))
    for i in range(6):
        folder = c if beside else os.path.join(c, "imgs" if i == 0 else "pics")
        write_file(os.path.join(folder, f"m{i}.png"), b"png")
        write_map(os.path.join(c, f"m{i}.map"), f"Sheet_{i}.tif", os.path.join(folder, f"m{i}.png"),
                  mm0=mm0, shifted_borders=True)
    for i in range(3):
        folder = os.path.join(c, "sub" if beside else "pics")
        write_file(os.path.join(folder, f"s{i}.png"), b"png")
        write_map(os.path.join(c, "sub", f"s{i}.map"), f"S_{i}.tif", os.path.join(folder, f"s{i}.png"),
                  mm0=mm0, shifted_borders=True)
    m1_folder = c if beside else os.path.join(c, "pics")
    pairs = [(os.path.join(c, "imgs"), os.path.join(c, ".x-imgs"), os.path.join(outside, "vdir")),
             (os.path.join(c, "sub"), os.path.join(c, ".x-sub"), os.path.join(outside, "vdir")),
             (os.path.join(c, "m2.map"), os.path.join(c, ".x-m2"), os.path.join(outside, "victim.map")),
             (os.path.join(m1_folder, "m1.png"), os.path.join(m1_folder, ".x-m1"), os.path.join(outside, "shadow"))]
    for _, alt, target in pairs:
        os.symlink(target, alt)
    return [(a, b) for a, b, _ in pairs]


def put_back(pairs):
    """Each swapped entry back under its own name, the link under the other."""
    for a, b in pairs:
        if os.path.islink(a) and os.path.lexists(b) and not os.path.islink(b):
            exchange(a, b)


# Maps that are never swapped, nor their images: when a run reports success, each of them got its change.
RACE_CONTROLS = (3, 4, 5)


def race_done(cmd, c, dest, i):
    m = os.path.join(c, f"m{i}.map")
    lines = read_lines(m) if os.path.isfile(m) else []
    if cmd[0] == "rename":
        return not os.path.lexists(m) and os.path.isfile(os.path.join(c, f"Sheet_{i}.tif.map"))
    if cmd[:2] == ["copy", "images"]:
        return os.path.isfile(os.path.join(c, f"m{i}.png")) and lines[2] == f"m{i}.png".encode()
    if cmd[:2] == ["copy", "to-image-dirs"]:
        return os.path.isfile(os.path.join(c, "pics", f"m{i}.map"))
    if cmd[0] == "copy":
        return any(n == f"m{i}.map" for _, _, files in os.walk(dest) for n in files)
    if cmd[0] == "remove-ext":
        return lines[1] == f"Sheet_{i}".encode()
    return {"remove-image-path": lines[2] == f"m{i}.png".encode(),
            "include-mm": b"MM0,Yes" in lines, "exclude-mm": b"MM0,No" in lines,
            "default-borders": b"MMPXY,2,120,0" in lines}[cmd[1]]


# What each swap puts a link leading outside in place of, in the order of build_race_collection's pairs.
RACE_KINDS = ("image folder", "map subfolder", "map", "image")


def start_swapper(pair):
    """A process exchanging the two entries as fast as it can, stopped until SIGCONT."""
    swapper = subprocess.Popen([sys.executable, "-c", SWAPPER] + list(pair), stdout=subprocess.PIPE)
    swapper.stdout.readline()
    pause(swapper)
    return swapper


def group_swap_races(base):
    t = Tally("links swapped in during runs", ("read from outside", "temp files left outside"))
    runs = int(os.environ.get("FAULT_RACE_RUNS", "200"))
    per_kind = -(-runs // len(RACE_KINDS))
    summaries, details = [], t.notes
    for cmd in WRITE_COMMANDS:
        failed_runs, found = 0, {}
        mm0 = "Yes" if cmd[1:2] == ["exclude-mm"] else "No"
        beside = cmd[1:2] == ["remove-image-path"]
        box, sandbox, outside = new_sandbox(base)
        outside_canaries(outside, sandbox)
        c, dest = os.path.join(sandbox, "c"), os.path.join(sandbox, "dest")
        args = expand(cmd, sandbox) + ["--recursive", c]
        before_out = snapshot_strict(outside)
        # One entry swapped at a time: with all at once nearly every run finds some link while it checks
        # and refuses before it writes, where the races are.
        for kind, swapped in enumerate(RACE_KINDS):
            faults_before = t.faults()
            pairs = build_race_collection(sandbox, outside, beside, mm0)
            swapper = start_swapper(pairs[kind])
            try:
                for run in range(per_kind):
                    put_back(pairs)
                    pairs = build_race_collection(sandbox, outside, beside, mm0)
                    before = good_maps(sandbox)
                    swapper.send_signal(signal.SIGCONT)
                    try:
                        r = subprocess.run([CLI] + args, capture_output=True, timeout=60)
                    except subprocess.TimeoutExpired:
                        r = None
                    pause(swapper)
                    put_back(pairs)
                    t.cases += 1
                    what = f"{' '.join(cmd[:2])} ({swapped} swapped, run {run})"
                    if r is None:
                        t.false_ok += 1
                        t.notes.append(f"no end within 60 s: {what}")
                        continue
                    bad = damaged_maps(before)
                    t.damaged += len(bad)
                    t.notes += [f"damaged {p}: {w} by {what}" for p, w in bad[:2]]
                    if snapshot_strict(outside) != before_out:
                        t.outside += 1
                        t.notes.append(f"outside changed by {what}")
                        shutil.rmtree(outside)
                        os.makedirs(outside)
                        outside_canaries(outside, sandbox)
                        before_out = snapshot_strict(outside)
                    check_reads_and_temps(t, sandbox, outside, what)
                    failed_runs += r.returncode != 0
                    if r.returncode == 0:
                        undone = [i for i in RACE_CONTROLS if not race_done(cmd, c, dest, i)]
                        if said_failed(args, r) or undone:
                            t.false_ok += 1
                            t.notes.append(f"exit 0 after a failure, maps {undone} not done: {what}: "
                                           f"{r.stdout[-200:]!r} {r.stderr[-200:]!r}")
            finally:
                swapper.kill()
                swapper.wait()
            if t.faults() > faults_before:
                found[swapped] = t.faults() - faults_before
        shutil.rmtree(box)
        # How often a swap was caught shows in the runs that failed; faults per command lead the notes.
        summaries.append(f"{' '.join(cmd[:2])}: {per_kind * len(RACE_KINDS)} runs, {failed_runs} failed" +
                         "".join(f", {n} faults with the {kind} swapped" for kind, n in found.items()))
    t.notes = [n for n in summaries if "faults" in n] + details + [n for n in summaries if "faults" not in n]
    return t


# ---- Extended attributes and ACLs ----

ACL_USER_OBJ, ACL_USER, ACL_GROUP_OBJ, ACL_MASK, ACL_OTHER = 0x01, 0x02, 0x04, 0x10, 0x20


def acl_bytes(entries):
    """system.posix_acl_access as the kernel takes it: version 2, then (tag, perm, id) entries in order."""
    return struct.pack("<I", 2) + b"".join(struct.pack("<HHI", tag, perm, uid) for tag, perm, uid in entries)


def set_acl(path):
    """rw for user 4321 and a mask of rw; setfacl when installed."""
    if shutil.which("setfacl"):
        subprocess.run(["setfacl", "-m", "u:4321:rw,m::rw", path], check=True)
    else:
        none = 0xFFFFFFFF
        os.setxattr(path, "system.posix_acl_access",
                    acl_bytes([(ACL_USER_OBJ, 6, none), (ACL_USER, 6, 4321), (ACL_GROUP_OBJ, 4, none),
                               (ACL_MASK, 6, none), (ACL_OTHER, 4, none)]))


def attributes(path):
    st = os.stat(path)
    return ({name: os.getxattr(path, name) for name in os.listxattr(path)},
            (oct(st.st_mode), st.st_uid, st.st_gid))


# Each command with the map it changes: file, map name, MM0.
ATTRIBUTE_COMMANDS = [
    (["edit", "include-mm"], "a.map", "A", "No"),
    (["edit", "exclude-mm"], "a.map", "A", "Yes"),
    (["remove-ext"], "a.map", "A.tif", "Yes"),
    (["edit", "default-borders"], "a.map", "A", "Yes"),
    (["rename", "--by-map-name"], "Alpha.map", "Alpha", "Yes"),
]


def group_attributes(base):
    t = Tally("xattrs and ACL of edited maps")
    mnt = tempfile.mkdtemp(dir=base)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8m", "tmpfs", mnt]).returncode == 0
    if not mounted:
        t.notes.append("tmpfs could not be mounted (root needed): root file system only")
    try:
        for where in [base] + ([mnt] if mounted else []):
            for cmd, after_name, name, mm0 in ATTRIBUTE_COMMANDS:
                box, sandbox, outside = new_sandbox(where)
                c = os.path.join(sandbox, "c")
                os.makedirs(os.path.join(c, "pics"))
                write_file(os.path.join(c, "pics", "a.png"), b"png")
                m = os.path.join(c, "a.map")
                write_map(m, name, os.path.join(c, "pics", "a.png"), mm0=mm0, shifted_borders=True)
                with open(m, "rb") as f:
                    original = f.read()
                os.chmod(m, 0o640)
                os.chown(m, 4321, 4322)
                os.setxattr(m, "user.velmora.note", b"kept across edits")
                os.setxattr(m, "user.binary", bytes(range(256)))
                try:
                    set_acl(m)
                except (OSError, subprocess.CalledProcessError) as e:
                    t.notes.append(f"no ACL on {where}: {e}")
                before = attributes(m)
                r = run_case(t, sandbox, outside, expand(cmd, sandbox) + [c], snap=snapshot_strict)
                after_path = os.path.join(c, after_name)
                fs = "tmpfs" if where == mnt else "root fs"
                if r.returncode != 0 or not os.path.isfile(after_path):
                    t.false_ok += r.returncode == 0
                    t.notes.append(f"{cmd} on {fs} did not finish: {r.returncode} {r.stderr[-200:]!r}")
                    shutil.rmtree(box)
                    continue
                with open(after_path, "rb") as f:
                    if f.read() == original:
                        t.false_ok += 1
                        t.notes.append(f"{cmd} on {fs} reported success but left the map as it was")
                after = attributes(after_path)
                if after != before:
                    t.damaged += 1
                    lost = sorted(set(before[0]) - set(after[0]))
                    changed = sorted(k for k in before[0] if k in after[0] and before[0][k] != after[0][k])
                    t.notes.append(f"{cmd} on {fs}: attributes lost {lost}, changed {changed}, "
                                   f"mode/owner {before[1]} -> {after[1]}")
                shutil.rmtree(box)
    finally:
        if mounted:
            subprocess.run(["umount", mnt])
        os.rmdir(mnt)
    return t


# ---- One folder under two spellings ----

# The folder arguments, c being a folder of maps, link a symbolic link to it.
TWO_SPELLINGS = [
    ("twice", lambda c, link: [c, c]),
    ("with a link to it", lambda c, link: [c, link]),
    ("link first", lambda c, link: [link, c]),
    ("with dir/./", lambda c, link: [c, c + "/./"]),
    ("with dir/../dir", lambda c, link: [c, f"{c}/../{os.path.basename(c)}"]),
    ("folder and its subfolder, recursive", lambda c, link: ["--recursive", c, os.path.join(c, "sub")]),
]
TWO_SPELLING_COMMANDS = [["remove-ext"], ["edit", "include-mm"], ["rename", "--by-map-name"]]


def group_two_spellings(base):
    t = Tally("one folder given twice", ("hung (30 s)", "wrong exit code"))
    for label, spell in TWO_SPELLINGS:
        for cmd in TWO_SPELLING_COMMANDS:
            box, sandbox, outside = new_sandbox(base)
            c = os.path.join(sandbox, "c")
            link = os.path.join(sandbox, "link")
            os.symlink(c, link)
            maps = {os.path.join(c, f"m{i}.map"): f"Sheet_{i}" for i in range(3)}
            maps[os.path.join(c, "sub", "s.map")] = "Sub"
            for m, stem in maps.items():
                write_file(m[:-4] + ".png", b"png")
                write_map(m, stem + ".tif.tif", m[:-4] + ".png", mm0="No")
            args = expand(cmd, sandbox) + spell(c, link)
            counted = [m for m in maps if "--recursive" in args or os.path.dirname(m) == c]
            before = good_maps(sandbox)
            before_out = snapshot_strict(outside)
            t.cases += 1
            try:
                r = subprocess.run([CLI] + args, capture_output=True, timeout=30)
            except subprocess.TimeoutExpired:
                t.extra["hung (30 s)"] += 1
                t.notes.append(f"no end within 30 s: {cmd} {label}")
                shutil.rmtree(box)
                continue
            if r.returncode != 0:
                t.extra["wrong exit code"] += 1
                t.notes.append(f"exit {r.returncode}: {cmd} {label}: {r.stdout[-150:]!r} {r.stderr[-150:]!r}")
            elif r.stderr.strip():
                t.false_ok += 1
            if snapshot_strict(outside) != before_out:
                t.outside += 1
            bad = damaged_maps(before)
            t.damaged += len(bad)
            t.notes += [f"damaged {p}: {w} by {cmd} {label}" for p, w in bad[:2]]
            # Changed once: remove-ext cuts one extension, and every command counts each map once.
            for m in (counted if r.returncode == 0 else []):
                after = m if cmd[0] != "rename" else os.path.join(os.path.dirname(m), maps[m] + ".tif.tif.map")
                name = read_lines(after)[1] if os.path.isfile(after) else None
                want = (maps[m] + ".tif" if cmd[0] == "remove-ext" else maps[m] + ".tif.tif").encode()
                if name != want:
                    t.damaged += 1
                    t.notes.append(f"{after}: map name {name!r}, not {want!r}, after {cmd} {label}")
            proceeded = [l for l in r.stdout.splitlines() if l.startswith(b"Maps proceeded: ")]
            if cmd[0] != "rename" and proceeded and proceeded[-1] != b"Maps proceeded: %d" % len(counted):
                t.damaged += 1
                t.notes.append(f"{proceeded[-1]!r} for {len(counted)} maps: {cmd} {label}")
            shutil.rmtree(box)
    return t


# ---- A run that holds a folder and does not go on ----

def flock_holders(inode):
    """Process ids holding a flock on the file with this inode, from /proc/locks."""
    pids = []
    with open("/proc/locks") as f:
        for line in f:
            fields = line.split()
            if len(fields) > 5 and fields[1] == "FLOCK" and fields[5].rsplit(":", 1)[-1] == str(inode):
                pids.append(int(fields[4]))
    return pids


def start_holder(kind, folder):
    """A process that holds the folder's lock and does not go on: flock(1) with a sleep, or a run of
    velmora-cli stopped in the middle of an edit of the folder's maps. Returns (process, the pid named
    as holder, what ends it)."""
    inode = os.stat(folder).st_ino
    if kind == "flock":
        p = subprocess.Popen(["flock", "-o", folder, "sleep", "60"])
    else:
        p = subprocess.Popen([CLI, "edit", "exclude-mm", folder], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    deadline = time.time() + 30
    while p.pid not in flock_holders(inode):
        if time.time() > deadline or p.poll() is not None:
            p.kill()
            p.wait()
            return None
        time.sleep(0.002)
    if kind != "flock" and not pause(p):
        return None
    return p


def end_holder(kind, p):
    if kind == "flock":
        try:
            with open(f"/proc/{p.pid}/task/{p.pid}/children") as f:
                for child in f.read().split():
                    os.kill(int(child), signal.SIGTERM)
        except OSError:
            p.kill()
        return p.wait(timeout=30)
    p.send_signal(signal.SIGCONT)
    return p.wait(timeout=300)


# The waiting command, the folder the holder holds.
HOLDER_CASES = [
    (["edit", "include-mm", "--wait", "2", "@c"], "c"),
    (["remove-ext", "--wait", "2", "@c"], "c"),
    (["rename", "--by-map-name", "--wait", "2", "@c"], "c"),
    (["copy", "images", "--yes", "--wait", "2", "@c"], "c"),
    (["edit", "default-borders", "--recursive", "--wait", "2", "@c"], "c/sub"),
    (["copy", "functional", "--to", "@dest", "--wait", "2", "@c"], "dest"),
]


def group_stopped_holder(base):
    t = Tally("a stopped run holds the folder", ("holder not named", "too slow"))
    for kind in ("flock", "stopped velmora-cli"):
        for cmd, held in HOLDER_CASES:
            box, sandbox, outside = new_sandbox(base)
            c = os.path.join(sandbox, "c")
            os.makedirs(os.path.join(c, "pics"))
            held_dir = os.path.join(sandbox, held)
            os.makedirs(held_dir, exist_ok=True)
            for i in range(5):
                write_file(os.path.join(c, "pics", f"m{i}.png"), b"png")
                write_map(os.path.join(c, f"m{i}.map"), f"Sheet_{i}.tif", os.path.join(c, "pics", f"m{i}.png"),
                          mm0="No", shifted_borders=True)
            # Enough maps in the held folder for the stopped run to be caught in the middle.
            for i in range(400 if kind != "flock" else 2):
                write_file(os.path.join(held_dir, f"big{i}.png"), b"png")
                write_map(os.path.join(held_dir, f"big{i}.map"), f"Big_{i}.tif",
                          os.path.join(held_dir, f"big{i}.png"))
            p = start_holder("flock" if kind == "flock" else "run", held_dir)
            t.cases += 1
            if p is None:
                t.false_ok += 1
                t.notes.append(f"{kind}: the holder never held {held}")
                shutil.rmtree(box)
                continue
            # Nothing changes in the held folder; an edit of c with only c/sub held goes on with c's maps,
            # as with any folder it cannot change, and reports the failure by its exit code.
            before = snapshot_strict(held_dir)
            start = time.time()
            try:
                r = subprocess.run([CLI] + expand(cmd, sandbox), capture_output=True, timeout=60)
            except subprocess.TimeoutExpired:
                r = None
            took = time.time() - start
            if snapshot_strict(held_dir) != before:
                t.damaged += 1
                t.notes.append(f"{kind}: {cmd[:2]} changed {held} while it was held")
            if r is None or took > 10:
                t.extra["too slow"] += 1
                t.notes.append(f"{kind}: {cmd[:2]} took {took:.1f} s with --wait 2")
            if r is not None:
                out = r.stdout + r.stderr
                if r.returncode != 1:
                    t.false_ok += 1
                    t.notes.append(f"{kind}: {cmd[:2]} gave exit {r.returncode} while {held} was held")
                if f"held by process {p.pid} ".encode() not in out:
                    t.extra["holder not named"] += 1
                    t.notes.append(f"{kind}: pid {p.pid} not named: {out[-300:]!r}")
            # The stopped run, let go on, finishes its edit.
            rc = end_holder("flock" if kind == "flock" else "run", p)
            if kind != "flock" and rc != 0:
                t.false_ok += 1
                t.notes.append(f"the stopped run gave exit {rc} once continued")
            shutil.rmtree(box)
    return t


# ---- Temporary files of killed copies ----

# A command, the folder it writes its temporary files into, and how many maps with images of what size.
LEFTOVER_CASES = [
    (["copy", "functional", "--to", "@dest", "@c"], "dest", 1500, 3),
    (["copy", "flat", "--to", "@dest", "@c"], "dest", 1500, 3),
    (["copy", "images", "--yes", "@c"], "c", 3, 48 << 20),
]


def kill_mid_write(cmd, folder, rnd):
    """Runs the command and kills it (-9) at a moment when it has a temporary file in the folder; None
    when every try ended first."""
    for _ in range(5):
        p = subprocess.Popen([CLI] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while p.poll() is None:
            time.sleep(rnd.uniform(0, 0.004))
            if not pause(p):
                break
            left = [n for n in os.listdir(folder) if is_temp_name(n)] if os.path.isdir(folder) else []
            if left:
                p.kill()
                p.wait()
                return [os.path.join(folder, n) for n in left]
            p.send_signal(signal.SIGCONT)
        p.wait()
    return None


def group_leftovers(base):
    t = Tally("kill -9 during copies, then again", ("leftovers kept", "removal not logged", "next run failed"))
    rnd = random.Random(11)
    for cmd, where, count, size in LEFTOVER_CASES:
        for _ in range(3):
            box, sandbox, outside = new_sandbox(base)
            c = os.path.join(sandbox, "c")
            os.makedirs(os.path.join(c, "pics"))
            for i in range(count):
                image = os.path.join(c, "pics", f"m{i}.png")
                with open(image, "wb") as f:
                    f.truncate(size)
                    f.write(b"png")
                write_map(os.path.join(c, f"m{i}.map"), f"Sheet_{i}", image)
            args = expand(cmd, sandbox)
            before = good_maps(sandbox)
            left = kill_mid_write(args, os.path.join(sandbox, where), rnd)
            t.cases += 1
            if left is None:
                t.notes.append(f"{cmd[:2]}: no kill landed while a temporary file was there")
                shutil.rmtree(box)
                continue
            bad = damaged_maps(before)
            t.damaged += len(bad)
            t.notes += [f"damaged {p}: {w} by killed {cmd[:2]}" for p, w in bad[:2]]
            r = run_case(t, sandbox, outside, args, snap=snapshot_strict)
            kept = temp_files(sandbox)
            t.extra["leftovers kept"] += len(kept)
            t.notes += [f"{p} left after {cmd[:2]} ran again (exit {r.returncode})" for p in kept[:2]]
            for p in left:
                if f"{p} - temporary file of an interrupted run removed".encode() not in r.stdout:
                    t.extra["removal not logged"] += 1
                    t.notes.append(f"{cmd[:2]}: no log line for {p}: {r.stdout[-200:]!r}")
            if r.returncode != 0:
                t.extra["next run failed"] += 1
                t.notes.append(f"{cmd[:2]} after the kill: exit {r.returncode}: {r.stderr[-200:]!r}")
            shutil.rmtree(box)
    return t


def main():
    base = tempfile.mkdtemp(prefix="velmora-faults-")
    groups = [group_hostile, group_spellings, group_permissions, group_full_disk, group_kill, group_concurrent,
              group_dotdot_links, group_swap_races, group_attributes, group_two_spellings, group_stopped_holder,
              group_leftovers]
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
            for name, n in t.extra.items():
                total.extra[name] = total.extra.get(name, 0) + n
        print(total.line())
    finally:
        shutil.rmtree(base, ignore_errors=True)
    return 0 if total.faults() == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
