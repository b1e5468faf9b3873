#!/usr/bin/env python3
# readme_steps.py README FOLDER HOME - README-windows.txt of an unpacked
# archive as a user meets it: a Windows text file (every line ends in CR LF,
# no CR elsewhere), and the transcript of its section "Under Wine on Linux"
# run as printed.  Each "  $ " line there is a command (with its "\" lines),
# the indented lines after it what it prints; the commands run in one bash,
# in FOLDER, with HOME as the home directory and Wine's own choice of
# unixODBC (no LIB_ODBC_DRIVER_MANAGER), and a Windows program's CR LF shows
# as LF, as on a terminal.  The packages it names are installed already.
import os
import subprocess
import sys

readme, folder, home = sys.argv[1:4]
data = open(readme, "rb").read()
failures = []
if not data.endswith(b"\r\n"):
    failures.append("the last line does not end in CR LF")
if data.count(b"\n") != data.count(b"\r\n") or \
        data.count(b"\r") != data.count(b"\r\n"):
    failures.append("not every line ends in CR LF alone")

lines = data.decode("utf-8").replace("\r\n", "\n").split("\n")
heading = "Under Wine on Linux"
if heading not in lines:
    sys.exit("FAILED: no section '%s' in %s" % (heading, readme))
steps, i = [], lines.index(heading) + 2
while i < len(lines) and not (lines[i] and set(lines[i]) == {"-"}):
    if lines[i].startswith("  $ "):
        command = [lines[i][4:]]
        while command[-1].endswith("\\"):
            i += 1
            command.append(lines[i].strip())
        output = []
        while i + 1 < len(lines) and lines[i + 1].startswith("  ") and \
                not lines[i + 1].startswith("  $ "):
            i += 1
            output.append(lines[i][2:] + "\n")
        steps.append(("\n".join(command), "".join(output)))
    i += 1
if len(steps) < 4:
    failures.append("%d commands in '%s'" % (len(steps), heading))

os.makedirs(home, exist_ok=True)
env = {k: v for k, v in os.environ.items()
       if k not in ("LIB_ODBC_DRIVER_MANAGER", "ODBCSYSINI")}
env["HOME"] = home
script = ["set -e"]
marker = "==== zorvel readme step %d"
for number, (command, _) in enumerate(steps):
    script += ["echo '%s'" % (marker % number), command]
run = subprocess.run(["bash", "-c", "\n".join(script)], cwd=folder, env=env,
                     stdin=subprocess.DEVNULL, capture_output=True)
printed = run.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
for number, (command, expected) in enumerate(steps):
    start = printed.find(marker % number + "\n")
    if start < 0:
        failures.append("$ %s did not run (exit %d): %s" %
                        (command, run.returncode,
                         run.stderr.decode("utf-8", "replace")[-2000:]))
        break
    start += len(marker % number) + 1
    end = printed.find("==== zorvel readme step", start)
    got = printed[start:] if end < 0 else printed[start:end]
    if got != expected:
        failures.append("$ %s\nprinted\n%s\ninstead of\n%s" %
                        (command, got, expected))
if run.returncode != 0 and not failures:
    failures.append("the commands exited %d" % run.returncode)

for failure in failures:
    print("FAILED: " + failure)
if failures:
    sys.exit(1)
print("ok: README-windows.txt in CR LF, %d Wine steps as printed" %
      len(steps))
