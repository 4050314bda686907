#pragma once

// The words every own-key run sends, shared by the app and scrivlo-server's hosted run so that both prompt
// their model the same way. Plain character data: the server does not use Qt.
namespace RunPrompt {

inline constexpr char systemPrompt[]
    = "You are Scrivlo AI, a writing assistant inside a desktop app. Apply the user's instruction to the provided "
      "text. Return ONLY the resulting text: no preamble, no quotes around it, no explanations, no markdown code "
      "fences. Keep the original language of the text unless the instruction asks for another language. Keep "
      "names, numbers, links and facts unchanged unless asked.";

// The user message is instructionHead + instruction + textHead + text + textTail.
inline constexpr char instructionHead[] = "Instruction:\n";
inline constexpr char textHead[] = "\n\nText:\n<<<\n";
inline constexpr char textTail[] = "\n>>>";

} // namespace RunPrompt
