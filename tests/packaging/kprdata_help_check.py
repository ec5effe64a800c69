#!/usr/bin/python3
"""The manual pages and kprdata's bash completion cover what --help prints.

Every command that `kprdata --help` prints (but those left to their
authors, below) must head an entry of kprdata(1) and every option and
option value it prints must be there; the completion must offer every
command, the directory, file or table each argument takes, every option of
each command and the values an option lists, and no option the command
lacks. kpr(1) must name every option `kpr --help` prints.

usage: kprdata_help_check.py KPRDATA KPR KPRDATA_MAN KPR_MAN COMPLETION
"""
import os
import re
import subprocess
import sys
import tempfile

# What each placeholder of the usage stands for, as the completion offers
# it; placeholders not named here (N, RECORD) take any text.
PLACEHOLDERS = {'DIR': 'dir', 'DEST': 'dir', 'SRC': 'dir', 'OLDDIR': 'dir',
                'FILE': 'file', 'PMTFILE': 'file', 'TABLE': 'table'}
OPTION = r'--[a-z][a-z-]*'
# Commands whose manual entry and completion their own authors write; named
# on every run until they are covered here.
LEFT_TO_THEIR_AUTHORS = set()

problems = []


def problem(text):
    problems.append(text)


def run_help(program):
    # The C locale's messages whatever the caller's environment says.
    env = dict(os.environ, LC_ALL='C.UTF-8', QT_QPA_PLATFORM='offscreen')
    done = subprocess.run([program, '--help'], capture_output=True, text=True, env=env, check=False)
    if done.returncode != 0:
        sys.exit(f'{program} --help failed ({done.returncode}): {done.stderr}')
    return done.stdout


class Case:
    """One way to call a command: its name, the positional words after it
    (placeholders or literal words such as a report's names) and the usage
    text its options are read from."""

    def __init__(self, command, positional, text):
        self.command, self.positional, self.text = command, positional, text

    def options(self):
        return sorted(set(re.findall(OPTION, self.text)))

    def values(self):
        # --option a|b|c: the lower-case alternatives it lists.
        found = []
        for option, value in re.findall(r'(' + OPTION + r') (\S+)', self.text):
            words = [w for w in value.strip('[]():').split('|') if re.fullmatch(r'[a-z0-9-]+', w)]
            if words:
                found.append((option, words))
        return found


def positional_words(words):
    out = []
    for w in words:
        if w[0] in '[(-|':
            break
        out.append(w)
    return out


def usage_cases(help_text):
    entries = []
    for line in help_text.splitlines()[1:]:
        m = re.match(r'^(?:usage:)?\s+kprdata\s+(.*)$', line)
        if m:
            entries.append(m.group(1))
        elif line.strip():
            entries[-1] += ' ' + line.strip()
    cases, flags = [], []
    for entry in entries:
        # "a|\n b" continued on the next line is one list of words.
        entry = re.sub(r'(?<=\S)\|\s+', '|', entry)
        alternatives = entry.split(' | ')
        first = alternatives[0].split()
        if first[0].startswith('--'):
            flags += re.findall(OPTION, entry)
            continue
        names = first[0].split('|')
        for name in names:
            cases.append(Case(name, positional_words(first[1:]), alternatives[0]))
        for alternative in alternatives[1:]:
            words = alternative.split()
            if words[0].startswith('-'):  # more options of the case before
                cases[-1].text += ' ' + alternative
            elif len(words) > 1 and words[1] == 'DIR':  # another command
                cases.append(Case(words[0], positional_words(words[1:]), alternative))
            else:  # an action of the command: rules DIR add ...
                cases.append(Case(names[0], ['DIR', words[0]] + positional_words(words[1:]), alternative))
    return cases, flags


def troff_lines(path):
    """The page's lines as a reader sees their words: font changes, macro
    names and quotes gone, escaped hyphens plain."""
    with open(path, encoding='utf-8') as f:
        source = f.read()
    lines = []
    for line in source.splitlines():
        line = re.sub(r'\\f(?:[BIRP]|\(..|\[[^]]*\])', '', line)
        line = line.replace('\\-', '-').replace('\\&', '').replace('\\e', '\\')
        line = re.sub(r'^\.(?:B|I|BI|IB|BR|RB|IR|RI|TP|TQ|IP)\b\s*', '', line)
        lines.append(' '.join(line.replace('"', ' ').split()))
    return lines


def has_word(text, word):
    return re.search(r'(?<![\w-])' + re.escape(word) + r'(?![\w-])', text) is not None


def check_manual(cases, flags, path):
    lines = troff_lines(path)
    text = '\n'.join(lines)
    for case in cases:
        if not any(l == f'kprdata {case.command}' or l.startswith(f'kprdata {case.command} ') for l in lines):
            problem(f'{path}: no entry headed "kprdata {case.command}"')
        for word in case.options() + [w for _, ws in case.values() for w in ws]:
            if not has_word(text, word):
                problem(f'{path}: {case.command}: {word} is not described')
        for word in case.positional:
            for name in word.split('|'):
                if name.islower() and not has_word(text, name):
                    problem(f'{path}: {case.command}: {name} is not described')
    for flag in flags:
        if not any(l.startswith(f'kprdata {flag}') for l in lines):
            problem(f'{path}: no entry headed "kprdata {flag}"')


class Completion:
    def __init__(self, script, cwd):
        self.script, self.cwd = script, cwd

    def offers(self, words):
        """What the completion offers for the last word of `kprdata WORDS`."""
        program = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
                   'COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; '
                   '_kprdata; printf "%s\\n" "${COMPREPLY[@]}"')
        env = dict(os.environ, LC_ALL='C.UTF-8')
        done = subprocess.run(['bash', '-c', program, 'bash', self.script, 'kprdata'] + words,
                              capture_output=True, text=True, cwd=self.cwd, env=env, check=False)
        if done.returncode != 0 or done.stderr:
            sys.exit(f'completion of {words} failed: {done.stderr}')
        return set(done.stdout.split('\n')) - {''}


def check_completion(cases, flags, script):
    with tempfile.TemporaryDirectory() as cwd:
        os.mkdir(os.path.join(cwd, 'books'))
        open(os.path.join(cwd, 'bank.csv'), 'w').close()
        expected_for = {'dir': 'books', 'file': 'bank.csv', 'table': 'INC5'}
        completion = Completion(script, cwd)
        commands = completion.offers([''])
        for name in sorted({c.command for c in cases} | set(flags)):
            if name not in commands:
                problem(f'completion: the command {name} is not offered')
        allowed = {}
        for case in cases:
            allowed.setdefault(case.command, set()).update(case.options())
        for case in cases:
            # Each name of a word such as income-summary|expense-summary
            # makes its own line; an option or value must be offered on one.
            lines = [[]]
            for word in case.positional:
                kind = PLACEHOLDERS.get(word)
                choices = [expected_for[kind]] if kind else word.split('|')
                for line in lines:
                    offered = completion.offers([case.command] + line + [''])
                    want = [c for c in choices if kind or c.islower()]
                    for choice in want:
                        if choice not in offered:
                            problem(f'completion: {case.command} {" ".join(line)}: {choice} '
                                    f'({word}) is not offered')
                fill = choices if word.islower() and not kind else [choices[0] if kind else 'x']
                lines = [line + [f] for line in lines for f in fill]
            seen = set()
            for line in lines:
                offered = {o for o in completion.offers([case.command] + line + ['--'])}
                seen |= offered
                for extra in sorted(offered - allowed[case.command]):
                    problem(f'completion: {case.command} {" ".join(line)}: offers {extra}, '
                            'which --help does not list')
            for option in case.options():
                if option not in seen:
                    problem(f'completion: {case.command}: {option} is not offered')
            for option, words in case.values():
                offered = set()
                for line in lines:
                    offered |= completion.offers([case.command] + line + [option, ''])
                for word in words:
                    if word not in offered:
                        problem(f'completion: {case.command} {option}: {word} is not offered')


def check_program_manual(program, path):
    text = '\n'.join(troff_lines(path))
    for option in re.findall(r'^\s+(?:-[a-z], )?(--?[a-z][a-z-]*)', run_help(program), re.M):
        if not has_word(text, option):
            problem(f'{path}: {option} of {program} --help is not described')


def main():
    kprdata, kpr, kprdata_man, kpr_man, script = sys.argv[1:6]
    cases, flags = usage_cases(run_help(kprdata))
    left = sorted({c.command for c in cases} & LEFT_TO_THEIR_AUTHORS)
    if left:
        print(f'not checked: {", ".join(left)}')
    cases = [c for c in cases if c.command not in LEFT_TO_THEIR_AUTHORS]
    if len(cases) < 10 or not flags:
        sys.exit(f'could not read the commands of {kprdata} --help')
    check_manual(cases, flags, kprdata_man)
    check_completion(cases, flags, os.path.abspath(script))
    check_program_manual(kpr, kpr_man)
    for p in problems:
        print(p)
    print(f'{len(cases)} ways to call kprdata checked; {len(problems)} problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
