/** A catalogue: texts by key, grouped by view. */
export interface Catalogue {
  readonly [key: string]: string | Catalogue;
}
