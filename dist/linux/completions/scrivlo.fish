# fish completion for scrivlo and scrivlo-server (made by scripts/lib/gen-docs from their --help)
complete -c scrivlo -f -n __fish_use_subcommand -a 'run prompts stats account provider model settings key backend file update trigger tool debug'
complete -c scrivlo -f -n __fish_use_subcommand -l help
complete -c scrivlo -f -n __fish_use_subcommand -l version
complete -c scrivlo -f -n __fish_use_subcommand -l verbose
complete -c scrivlo -f -n __fish_use_subcommand -l settings
complete -c scrivlo -f -n __fish_use_subcommand -l tour
complete -c scrivlo -f -n '__fish_seen_subcommand_from run' -a '--instruction'
complete -c scrivlo -f -n '__fish_seen_subcommand_from prompts' -a '--json'
complete -c scrivlo -f -n '__fish_seen_subcommand_from stats' -a '--days --json'
complete -c scrivlo -f -n '__fish_seen_subcommand_from account' -a 'signup --name --email signin signout status reset-password'
complete -c scrivlo -f -n '__fish_seen_subcommand_from key' -a 'set remove test'
complete -c scrivlo -f -n '__fish_seen_subcommand_from backend' -a 'set --web-api-key --project-id reset'
complete -c scrivlo -f -n '__fish_seen_subcommand_from file' -a '--list'
complete -c scrivlo -f -n '__fish_seen_subcommand_from trigger' -a 'sidebar settings tour'
complete -c scrivlo -f -n '__fish_seen_subcommand_from debug' -a 'selection --delay --copy'
complete -c scrivlo -f -n '__fish_seen_subcommand_from provider model key' -a 'scrivlo openai anthropic gemini custom'
complete -c scrivlo -f -n '__fish_seen_subcommand_from settings' -a '(scrivlo settings 2>/dev/null | string split -f1 =)'
complete -c scrivlo-server -l listen
complete -c scrivlo-server -l data
complete -c scrivlo-server -l web-api-key
complete -c scrivlo-server -l project-id
complete -c scrivlo-server -l signing-key-file
complete -c scrivlo-server -l public-url
complete -c scrivlo-server -l max-body
complete -c scrivlo-server -l threads
complete -c scrivlo-server -l request-timeout
complete -c scrivlo-server -l max-connections
complete -c scrivlo-server -l max-connections-per-address
complete -c scrivlo-server -l trusted-proxy
complete -c scrivlo-server -l max-upstream-calls
complete -c scrivlo-server -l signups-per-hour
complete -c scrivlo-server -l smtp-url
complete -c scrivlo-server -l mail-from
complete -c scrivlo-server -l daily-allowance
complete -c scrivlo-server -l upstream-url
complete -c scrivlo-server -l upstream-model
complete -c scrivlo-server -l upstream-key-file
complete -c scrivlo-server -l max-text
complete -c scrivlo-server -l latest-version
complete -c scrivlo-server -l download-url
complete -c scrivlo-server -l metrics
complete -c scrivlo-server -l database
