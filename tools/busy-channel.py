#!/usr/bin/env python3
"""busy-channel's judge: one case's station output held against what was sent.

busy-channel.py CASE DIR: DIR holds "sent" (ale_traffic --log), "log" (the station's
console) and "keyed.raw" (its transmit audio). Prints one row of counts and targets.
With BUSY_DETAIL=1 it also lists the lines it counted against the station.
"""
import math
import os
import re
import sys

OWN, KNOWN = "AAA", {"BBB"}
TAGS_WITH_ADDRESS = ("LINKED  ", "CLEARED ", "FAILED  ", "POLLED  ", "AMBUSHED", "RESPOND ", "AQC LINKED  ")


def seconds(stamp):
    h, m, s = (int(x) for x in stamp.split(":"))
    return (h - 12) * 3600 + m * 60 + s


def main():
    case, d = sys.argv[1], sys.argv[2]
    detail = os.environ.get("BUSY_DETAIL") == "1"
    sent = []
    for line in open(os.path.join(d, "sent")):
        f = line.split()
        sent.append(dict(start=float(f[0]), end=float(f[1]), level=float(f[2]), kind=f[3],
                         to=None if f[4] == "-" else f[4], frm=f[5], term=f[6],
                         amd=None if f[7] == "-" else f[7].replace("_", " ")))
    on_air = {OWN} | KNOWN
    for s in sent:
        on_air.add(s["frm"])
        if s["to"]:
            on_air.add(s["to"])
    amds = {s["amd"].strip() for s in sent if s["amd"]}
    calls = [s for s in sent if s["to"] and s["to"] != OWN]
    to_own = [s for s in sent if s["to"] == OWN]

    phantom, false_amd, own_lines, linked = [], [], [], []
    call_lines = []
    log = open(os.path.join(d, "log"), encoding="latin-1").read().splitlines()
    for line in log:
        m = re.match(r"\[(\d\d:\d\d:\d\d)\]", line)
        t = seconds(m.group(1)) if m else None
        names = []
        c = re.search(r"\]\[TO \]\[([^\]]*)\]\[(TIS|TWS)\]\[([^\]]*)\]\[[^\]]*\] BER \S+ SN \S+ ?(.*)$", line)
        if c:
            tos = c.group(1).split()
            names += tos + [c.group(3).strip()]
            call_lines.append(dict(t=t, to=tos, frm=c.group(3).strip(), line=line, used=False))
            text = c.group(4).strip()
            if text.startswith("[AMD]"):
                text = text[len("[AMD]"):].strip()
            if text and text not in amds:
                false_amd.append(line)
            if OWN in tos and not to_own:
                own_lines.append(line)
        snd = re.search(r"\]\[(?:AQC )?SND\]\[[^\]]*\]\[(TIS|TWS)\]\[([^\]]*)\]", line)
        if snd:
            names.append(snd.group(2).strip())
        a = re.search(r"\]\[AMD\]\[([^\]]*)\]", line)
        if a:
            names.append(a.group(1).strip())
            false_amd.append(line)
        if "<<[" in line:
            false_amd.append(line)
        for tag in TAGS_WITH_ADDRESS:
            g = re.search(r"\]\[" + re.escape(tag) + r"\]\[([^\]]*)\]", line)
            if g:
                names += g.group(1).split()
                if tag.startswith("LINKED") or tag.startswith("AQC LINKED"):
                    linked.append(line)
        if any(n and n not in on_air for n in names):
            phantom.append(line)

    printed = 0
    missed = []
    for s in calls:
        for c in call_lines:
            if not c["used"] and s["to"] in c["to"] and c["frm"] == s["frm"] and s["end"] - 1.5 <= c["t"] <= s["end"] + 5:
                c["used"] = True
                printed += 1
                break
        else:
            missed.append(s)

    keyed = 0
    raw = os.path.join(d, "keyed.raw")
    if os.path.exists(raw):
        block = 960  # 10 ms of 16-bit samples
        zero = bytes(block)
        with open(raw, "rb") as f:
            while True:
                b = f.read(block * 100)
                if not b:
                    break
                for i in range(0, len(b), block):
                    if b[i:i + block] != zero[:len(b[i:i + block])]:
                        keyed += 1
    keyed_s = keyed / 100.0

    minutes = 0.0
    for line in open(os.path.join(d, "traffic.err")):
        m = re.match(r"ale_traffic: \d+ frames, ([0-9.]+) s$", line.strip())
        if m:
            minutes = float(m.group(1)) / 60.0
    targets = []

    def target(ok, text):
        targets.append(text + (": met" if ok else ": NOT met"))

    target(len(phantom) == 0, "0 phantom")
    if case.startswith("others"):
        need = math.floor(len(calls) * 32 / 34)
        target(printed >= need, ">= %d calls printed" % need)
    if case in ("to-own", "to-own-poor", "others", "others-scan", "mixed"):
        target(len(false_amd) == 0, "0 false AMD/DTM")
    if case in ("near-miss", "noise", "mixed", "others", "others-scan"):
        target(len(linked) == 0 and keyed == 0 and not own_lines, "0 calls/links/keyings")
    own = len(own_lines) if not to_own else len(to_own)
    print("%-12s %6.1f %5d %9d %4d/%-3d %7d %7d %7d %7.1f  %s" % (
        case, minutes, len(sent), len(phantom), printed, len(calls), len(false_amd), own, len(linked), keyed_s,
        "; ".join(targets)))
    if detail:
        for title, lines in (("phantom", phantom), ("false AMD/DTM", false_amd), ("own", own_lines),
                             ("linked", linked)):
            for line in lines:
                print("  %s: %s" % (title, line))
        for s in missed:
            print("  not printed: %.1f..%.1f s %+.1f dB %s TO %s %s %s" % (s["start"], s["end"], s["level"], s["kind"],
                                                                   s["to"], s["term"], s["frm"]))


if __name__ == "__main__":
    main()
