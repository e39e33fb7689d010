// The host's own services: the AI client (a streamed completion, its stop, the
// model list), language identification and the document reader. The
// completion's text arrives as the events "ai_response" (content, which may
// hold <think> blocks), "ai_reasoning" (thinking the service sent apart),
// "ai_done" and "ai_error" (completionRun.ts subscribes to them).

import { callHost, type CompletionArgs, type DocumentRead, type DocumentShape, type ModelQuery } from "./commands";

export const services = {
  /** Starts the completion; its answer comes once the stream has ended. */
  streamAiCompletion: (args: CompletionArgs) => callHost("stream_ai_completion", args),
  /** Stops the streaming completion, if any. */
  stopAiCompletion: () => callHost("stop_ai_completion"),
  /**
   * Starts a completion of the pool, beside the single one, under the request id `id` ([A-Za-z0-9._:-]{1,64},
   * not running); its events are "ai_pool_response", "ai_pool_reasoning", "ai_pool_done" and "ai_pool_error",
   * each with {id, data}. At most 8 run at once.
   */
  startPooledCompletion: (id: string, args: CompletionArgs) => callHost("start_pooled_completion", { id, ...args }),
  /** Stops the pool's request `id`, if it runs. */
  stopPooledCompletion: (id: string) => callHost("stop_pooled_completion", { id }),
  /** Stops every completion of the pool; answers how many ran. */
  stopPooledCompletions: () => callHost("stop_pooled_completions"),
  /** The service's model list, unchecked (the model registry checks its shape). */
  getAiModels: (query: ModelQuery) => callHost("get_ai_models", query),
  /** The language code of `text`, unchecked (the detection rules read it). */
  detectLang: (text: string) => callHost("detect_lang_command", { text }),
  /**
   * The text of a document the user picked or dropped (not DOCX: the front end reads that itself), with the page
   * furniture the reader left out of it.
   */
  readDocument: async (path: string): Promise<DocumentRead> => {
    const answer = await callHost("read_document_text", { path, furniture: true });
    return typeof answer === "string" ? { text: answer, furniture: [] } : answer;
  },
  /** Page `page` (from 1, as the text's marker names it) of a PDF the user picked, drawn as a PNG data URL. */
  renderDocumentPage: (path: string, page: number): Promise<string> => callHost("render_document_page", { path, page }),
  /** The pages and size of a PDF the user picked. */
  documentShape: (path: string): Promise<DocumentShape> => callHost("document_shape", { path }),
};
