# Sourced by the measurements that compare core counts: sets `cpus` to the processors this
# process may use (its affinity), `two` to the first two of them and `all` to every one, as
# lists for taskset -c; fails with fewer than two.
mapfile -t cpus < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)), sep="\n")')
[ "${#cpus[@]}" -ge 2 ] || { echo "needs at least two processors"; exit 1; }
two="${cpus[0]},${cpus[1]}"
all=$(IFS=,; echo "${cpus[*]}")
