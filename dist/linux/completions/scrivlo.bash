# bash completion for scrivlo and scrivlo-server (made by scripts/lib/gen-docs from their --help)
_scrivlo() {
    local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD-1]}" words
    if ((COMP_CWORD == 1)); then
        words="run prompts stats account provider model settings key backend file update trigger tool debug -h --help -v --version --verbose --settings --tour"
    else
        case "${COMP_WORDS[1]}" in
        run) words="--instruction" ;;
        prompts) words="--json" ;;
        stats) words="--days --json" ;;
        account) words="signup --name --email signin signout status reset-password" ;;
        provider) words="" ;;
        model) words="" ;;
        settings) words="" ;;
        key) words="set remove test" ;;
        backend) words="set --web-api-key --project-id reset" ;;
        file) words="--list" ;;
        update) words="" ;;
        trigger) words="sidebar settings tour" ;;
        tool) words="" ;;
        debug) words="selection --delay --copy" ;;
        esac
        case "$prev" in
            provider | model | key | set | remove | test) [[ "${COMP_WORDS[1]}" != backend ]] && words="$words scrivlo openai anthropic gemini custom" ;;
            settings) words="$(scrivlo settings 2>/dev/null | cut -d= -f1)" ;;
            run)
                # Prompt titles, one a line, quoted for the shell.
                local IFS=$'\n' title
                COMPREPLY=()
                for title in $(scrivlo prompts --json 2>/dev/null | sed -n 's/.*"title": *"\([^"]*\)".*/\1/p'); do
                    [[ "$title" == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$title")")
                done
                return
                ;;
        esac
    fi
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _scrivlo scrivlo

_scrivlo_server() {
    COMPREPLY=($(compgen -W "--listen --data --web-api-key --project-id --signing-key-file --public-url --max-body --threads --request-timeout --max-connections --max-connections-per-address --trusted-proxy --max-upstream-calls --signups-per-hour --smtp-url --mail-from --daily-allowance --upstream-url --upstream-model --upstream-key-file --max-text --latest-version --download-url --metrics --database" -- "${COMP_WORDS[COMP_CWORD]}"))
}
complete -o default -F _scrivlo_server scrivlo-server
