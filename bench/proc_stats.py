"""What /proc tells of a running door: CPU time and the fields of its status file."""


def cpu_split(pid):
    """User and kernel clock ticks (utime and stime, fields 14 and 15): their shares of
    the time, whose sum the scheduler counts finer."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]), int(fields[12])


def cpu_ticks(pid):
    return sum(cpu_split(pid))


def run_nanoseconds(pid):
    """Time on the CPU in nanoseconds, finer than the clock ticks of utime and stime."""
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def status_fields(pid, *names):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in names:
                values[key] = value.strip()
    return values


def voluntary_switches(pid):
    return int(status_fields(pid, "voluntary_ctxt_switches").get("voluntary_ctxt_switches", 0))
