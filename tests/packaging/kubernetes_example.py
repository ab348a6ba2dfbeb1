#!/usr/bin/env python3
"""The shipped Kubernetes example and container recipe, checked without a cluster.

The manifest's structure: a ConfigMap with the plan and an Indexed Job whose fields are
Kubernetes' own names (a misspelt field is dropped by the API server without a word),
whose completions match the plan's lines, whose podFailurePolicy fails a line on exit 1 or
2 without retrying it (which needs backoffLimitPerIndex and restartPolicy Never), and
whose pod mounts the plan and the storage at the paths the plan names. Then the pod's
own command is run here, for each index, on a plan that this build makes of real clips
(the paths moved into a scratch folder): each pod's exit status is its line's. The plan's
fingerprint in the example must be the one the shipped profile gives.

Arguments: the build folder. Exits 77 (skipped) when python3-yaml is missing.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

# The Kubernetes API names the body of a Job and of its pod template so.
BODY = "spec"

try:
    import yaml
except ImportError:
    print("SKIP: python3-yaml is not installed (scripts/install-deps.sh installs it)")
    sys.exit(77)

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
MANIFEST = os.path.join(SOURCE, "packaging", "kubernetes", "orvelle-job.yaml")
CONTAINERFILE = os.path.join(SOURCE, "packaging", "container", "Containerfile")
PROFILE = "MP4 - H.264 Video + AAC Audio"

# The fields of the objects the example uses (Kubernetes 1.29's batch/v1 and core/v1).
JOB_SPEC = {"activeDeadlineSeconds", "backoffLimit", "backoffLimitPerIndex", "completionMode", "completions",
            "manualSelector", "maxFailedIndexes", "parallelism", "podFailurePolicy", "podReplacementPolicy",
            "selector", "suspend", "template", "ttlSecondsAfterFinished"}
POD_SPEC = {"activeDeadlineSeconds", "affinity", "automountServiceAccountToken", "containers", "dnsPolicy",
            "enableServiceLinks", "hostname", "imagePullSecrets", "initContainers", "nodeName", "nodeSelector",
            "priorityClassName", "restartPolicy", "schedulerName", "securityContext", "serviceAccountName",
            "terminationGracePeriodSeconds", "tolerations", "topologySpreadConstraints", "volumes"}
CONTAINER = {"args", "command", "env", "envFrom", "image", "imagePullPolicy", "name", "resources",
             "securityContext", "volumeMounts", "workingDir"}
RULE = {"action", "onExitCodes", "onPodConditions"}
EXIT_CODES = {"containerName", "operator", "values"}
MOUNT = {"mountPath", "name", "readOnly", "subPath"}
VOLUME = {"name", "configMap", "persistentVolumeClaim", "nfs", "hostPath", "emptyDir"}

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
    return condition


def known_fields(obj, allowed, where):
    unknown = set(obj) - allowed
    check(not unknown, f"{where}: fields Kubernetes does not know: {sorted(unknown)}")


def plan_paths(line):
    """The absolute paths a plan line names: the program, --output and the source."""
    words = shlex.split(line)
    paths = [words[0], words[words.index("--output") + 1], words[words.index("--") + 1]]
    if "--log-dir" in words:
        paths.append(words[words.index("--log-dir") + 1])
    return paths


def check_manifest():
    with open(MANIFEST, encoding="utf-8") as f:
        docs = [d for d in yaml.safe_load_all(f) if d]
    kinds = {d.get("kind"): d for d in docs}
    check(sorted(kinds) == ["ConfigMap", "Job"], f"documents: {sorted(kinds)}")
    config_map, job = kinds["ConfigMap"], kinds["Job"]
    check(config_map.get("apiVersion") == "v1", "the ConfigMap's apiVersion")
    check(job.get("apiVersion") == "batch/v1", "the Job's apiVersion")
    plan_files = config_map.get("data", {})
    check(list(plan_files) == ["jobs.txt"], f"the ConfigMap's keys: {list(plan_files)}")
    plan = plan_files["jobs.txt"].splitlines()
    check(len(plan_files["jobs.txt"].encode()) < 1024 * 1024, "the plan is over a ConfigMap's 1 MiB")

    job_body = job[BODY]
    known_fields(job_body, JOB_SPEC, "Job body")
    check(job_body.get("completionMode") == "Indexed", "completionMode is not Indexed")
    check(job_body.get("completions") == len(plan), f"completions {job_body.get('completions')}, the plan has {len(plan)} lines")
    check(isinstance(job_body.get("parallelism"), int) and job_body["parallelism"] >= 1, "parallelism")
    check(isinstance(job_body.get("backoffLimitPerIndex"), int) and job_body["backoffLimitPerIndex"] >= 0,
          "backoffLimitPerIndex (FailIndex needs it)")
    pod = job_body["template"][BODY]
    known_fields(pod, POD_SPEC, "pod body")
    check(pod.get("restartPolicy") == "Never", "restartPolicy is not Never (podFailurePolicy needs it)")
    containers = pod["containers"]
    check(len(containers) == 1, "one container")
    container = containers[0]
    known_fields(container, CONTAINER, "container")

    rules = job_body.get("podFailurePolicy", {}).get("rules", [])
    failing = set()
    for rule in rules:
        known_fields(rule, RULE, "podFailurePolicy rule")
        codes = rule.get("onExitCodes")
        if codes:
            known_fields(codes, EXIT_CODES, "onExitCodes")
            check(codes.get("containerName") == container["name"], "onExitCodes names another container")
            if rule.get("action") == "FailIndex" and codes.get("operator") == "In":
                failing |= set(codes.get("values", []))
    check({1, 2} <= failing, f"exit statuses that fail a line without retrying: {sorted(failing)}, not 1 and 2")
    check(not failing & {0, 3, 130}, f"a complete line (0, 3) or a stopped one (130) must not fail: {sorted(failing)}")

    # Volumes: the plan's ConfigMap, and the storage at every path the plan names.
    volumes = {v["name"]: v for v in pod.get("volumes", [])}
    for v in volumes.values():
        known_fields(v, VOLUME, f"volume {v['name']}")
    mounts = container.get("volumeMounts", [])
    for m in mounts:
        known_fields(m, MOUNT, f"mount {m.get('name')}")
        check(m["name"] in volumes, f"mount {m['name']} has no volume")
    env = {e["name"]: e.get("value") for e in container.get("env", [])}
    plan_path = env.get("PLAN", "")
    plan_mount = [m for m in mounts if plan_path.startswith(m["mountPath"].rstrip("/") + "/")]
    check(len(plan_mount) == 1 and volumes[plan_mount[0]["name"]].get("configMap", {}).get("name")
          == config_map["metadata"]["name"] and os.path.basename(plan_path) == "jobs.txt",
          f"PLAN {plan_path!r} is not the ConfigMap's jobs.txt as mounted")
    storage = [m["mountPath"].rstrip("/") + "/" for m in mounts if m not in plan_mount]
    for line in plan:
        program, *paths = plan_paths(line)
        check(program == "/usr/bin/orvelle-cli", f"the program is not where the package puts it: {program}")
        for p in paths:
            check(any(p.startswith(s) for s in storage), f"{p} is on no volume of the pod")
    return plan, container, env


def check_containerfile():
    with open(CONTAINERFILE, encoding="utf-8") as f:
        text = f.read()
    check(re.search(r"^FROM debian:12-slim$", text, re.M), "the image is not Debian 12 slim")
    check(re.search(r"apt-get install -y --no-install-recommends /tmp/orvelle_\*\.deb", text),
          "the package is not installed with apt-get")
    check(re.search(r"^USER 1000:1000$", text, re.M), "the image does not run as 1000:1000")


def run_pods(build, container, env):
    """The pod's command for each index, here, on a plan of real clips."""
    script = container["args"][0]
    check(container["command"] == ["/bin/sh", "-c"], f"the command: {container['command']}")
    cli = os.path.join(build, "bin", "orvelle-cli")
    with tempfile.TemporaryDirectory() as work:
        src, out, plan_dir = (os.path.join(work, d) for d in ("in", "out", "plan"))
        for d in (src, out, plan_dir):
            os.makedirs(d)
        clip = os.path.join(src, "day one.avi")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "1",
                        "-c:v", "mpeg4", clip], check=True)
        with open(os.path.join(src, "broken.avi"), "w") as f:
            f.write("not a video\n")
        planned = subprocess.run([cli, "--plan", "--profile", PROFILE, "--output", out, src],
                                 capture_output=True, text=True, check=True).stdout
        lines = planned.splitlines()
        check(len(lines) == 2, f"the plan: {planned}")
        with open(os.path.join(plan_dir, "jobs.txt"), "w") as f:
            f.write(planned)
        statuses = []
        for index in range(len(lines) + 1):
            pod_env = dict(os.environ, JOB_COMPLETION_INDEX=str(index), PLAN=os.path.join(plan_dir, "jobs.txt"))
            done = subprocess.run(["/bin/sh", "-c", script], env=pod_env, capture_output=True, text=True,
                                  timeout=120)
            statuses.append(done.returncode)
        # broken.avi sorts first; past the last line the pod refuses (2).
        check(statuses == [1, 0, 2], f"the pods' exit statuses: {statuses}")
        check(sorted(os.listdir(out)) == ["day one.mp4"], f"outputs: {sorted(os.listdir(out))}")
        return re.search(r"'--fingerprint' '([^']+)'", lines[0]).group(1)


def main():
    build = os.path.abspath(sys.argv[1])
    plan, container, env = check_manifest()
    check_containerfile()
    fingerprint = run_pods(build, container, env)
    for line in plan:
        check(f"'--fingerprint' '{fingerprint}'" in line,
              f"the example's plan was made with other options than the shipped profile gives ({fingerprint})")
    for text in failures:
        print("FAIL:", text, file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"PASS: the Indexed Job of {len(plan)} lines, its pods' command on a real plan, the container recipe")


if __name__ == "__main__":
    main()
