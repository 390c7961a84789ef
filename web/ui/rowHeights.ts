/**
 * The heights of a list's rows by place: every row has the usual height but
 * those measured otherwise, which are kept sorted with their difference. Where
 * a row starts and which row lies at a height cost a search among the few
 * measured ones, whatever the number of rows; a change of that number costs
 * nothing, and the rows a new count brings take the heights measured there.
 */
export class RowHeights {
  /** The places measured at another height than the usual, in order. */
  private places: number[] = [];
  /** Each one's height less the usual one. */
  private extras: number[] = [];
  /** The sum of the extras before each place, and after the last one; made when needed. */
  private sums: number[] | null = null;

  constructor(readonly usual: number) {}

  /** Records a measured height; true when it differs from what was known. */
  set(place: number, height: number): boolean {
    const at = this.firstAtOrAfter(place);
    const known = this.places[at] === place;
    const extra = height - this.usual;
    if (known ? this.extras[at] === extra : extra === 0) return false;
    if (extra === 0) {
      this.places.splice(at, 1);
      this.extras.splice(at, 1);
    } else if (known) this.extras[at] = extra;
    else {
      this.places.splice(at, 0, place);
      this.extras.splice(at, 0, extra);
    }
    this.sums = null;
    return true;
  }

  heightOf(place: number): number {
    const at = this.firstAtOrAfter(place);
    return this.usual + (this.places[at] === place ? this.extras[at]! : 0);
  }

  /** Where the row at `place` starts: the heights of every row before it. */
  startOf(place: number): number {
    return place * this.usual + this.extrasBefore(this.firstAtOrAfter(place));
  }

  /** The row of the `count` that lies at `offset` (the first or last when outside). */
  placeAt(offset: number, count: number): number {
    let low = 0;
    let high = count - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.startOf(middle) <= offset) low = middle;
      else high = middle - 1;
    }
    return Math.max(low, 0);
  }

  private extrasBefore(at: number): number {
    if (!this.sums) {
      let sum = 0;
      this.sums = [0];
      for (const extra of this.extras) this.sums.push((sum += extra));
    }
    return this.sums[at]!;
  }

  /** The index among `places` of the first place at or after `place`. */
  private firstAtOrAfter(place: number): number {
    let low = 0;
    let high = this.places.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (this.places[middle]! < place) low = middle + 1;
      else high = middle;
    }
    return low;
  }
}
